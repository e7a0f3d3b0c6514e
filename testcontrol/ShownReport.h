#pragma once
// For start-up measurements (bench/startup): with MIRELO_REPORT_SHOWN set, the moment the first
// top-level window is on screen is written to stderr as "mirelo-shown <CLOCK_MONOTONIC ns>".

namespace testcontrol {

// Call once the application object exists and before the first window is made.
void ReportFirstShownIfRequested();

}  // namespace testcontrol
