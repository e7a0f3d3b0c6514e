#pragma once
// One plain line (instead of the toolkit's abort) when no display can be opened.

// From here until the windowing system is open, a failure to open it ends the process with status
// 1 and one line on stderr that starts with pszProgram, followed by the toolkit's own account of
// the attempt (indented); its warnings of an attempt that succeeds are held back and shown only
// once the start goes on. pszProgram must outlive the start.
void AfxReportMissingDisplay(const char* pszProgram);
