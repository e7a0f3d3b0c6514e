#pragma once
#include "framework/core/CString.h"

// Loads string nID (converted once from the UTF-8 table in res/). FALSE when the table has no such id.
BOOL AfxLoadString(UINT nID, CString& rString);
