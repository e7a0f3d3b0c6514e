#pragma once
// Exceptions are thrown by value and caught by reference.
#include "framework/core/CObject.h"
#include "framework/core/CString.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    // Fills the text to show for this exception; FALSE when it has none of its own.
    virtual BOOL GetErrorMessage(CString& rMessage) const;
};

// Thrown after the user has been told already; the framework's handler drops it silently.
class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum { none = 0, generic = 1 };
    explicit CFileException(int cause = none, LONG lOsError = 0) : m_cause(cause), m_lOsError(lOsError) {}
    BOOL GetErrorMessage(CString& rMessage) const override;

    int m_cause;
    LONG m_lOsError;  // errno of the failed socket call, or one of the values below
    CString m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7
    };
    explicit CArchiveException(int cause = none, CString fileName = CString())
        : m_cause(cause), m_strFileName(std::move(fileName)) {}
    // endOfFile: string 61875 with %1 = the file name (empty for a socket stream).
    BOOL GetErrorMessage(CString& rMessage) const override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = 0);
[[noreturn]] void AfxThrowArchiveException(int cause);
