/*
 * Takes the first non-option argument as the file to open and skips later ones.
 */
#include "framework/ui/app/CCommandLineInfo.h"

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL /*bLast*/) {
    if (bFlag || pszParam == nullptr) return;
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
        m_nShellCommand = FileOpen;
    }
}
