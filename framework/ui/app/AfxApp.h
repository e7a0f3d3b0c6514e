#pragma once
// The application title: the caption of every message box. The application object sets it at
// start; until then it is string 57344 of the string table.

const char* AfxGetAppName();
// Code page 932 bytes; null restores the default.
void AfxSetAppName(const char* lpszName);
