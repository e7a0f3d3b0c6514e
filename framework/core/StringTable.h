#pragma once
#include "framework/core/CString.h"

// Loads string nID (converted once from the UTF-8 table the program set with AfxSetResources).
// FALSE when the table has no such id, or no table is set.
BOOL AfxLoadString(UINT nID, CString& rString);
