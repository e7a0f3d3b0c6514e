#pragma once
// The standard document command line: no argument starts a new document, the first argument that
// is not an option ("-..." ) names a document file to open. Options are ignored.
#include "framework/core/CObject.h"
#include "framework/core/CString.h"

class CCommandLineInfo : public CObject {
public:
    enum { FileNew, FileOpen, FileNothing = -1 };

    CCommandLineInfo() = default;
    ~CCommandLineInfo() override = default;
    // pszParam without its leading '-' when bFlag.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    int m_nShellCommand{FileNew};
    CString m_strFileName;
};
