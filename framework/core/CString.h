#pragma once
// A byte string of code page 932. Lengths are byte counts; the bytes may contain NUL.
#include <string>
#include <string_view>

#include "framework/core/Types.h"

class CString {
public:
    CString() = default;
    CString(const char* psz);  // NOLINT(google-explicit-constructor): texts convert implicitly
    CString(const char* p, int nLength);
    CString(char ch, int nRepeat = 1);
    explicit CString(std::string bytes) : m_data(std::move(bytes)) {}
    explicit CString(std::string_view bytes) : m_data(bytes) {}

    int GetLength() const { return static_cast<int>(m_data.size()); }
    BOOL IsEmpty() const { return m_data.empty(); }
    void Empty() { m_data.clear(); }

    // NUL-terminated view; bytes after an embedded NUL are not seen through it.
    const char* GetString() const { return m_data.c_str(); }
    operator const char*() const { return m_data.c_str(); }  // NOLINT: LPCTSTR conversion

    char GetAt(int i) const { return m_data[static_cast<std::size_t>(i)]; }
    char operator[](int i) const { return GetAt(i); }

    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;
    int Find(char ch, int nStart = 0) const;
    int Compare(const char* psz) const;

    CString& operator=(const char* psz);
    CString& operator+=(const CString& s);
    CString& operator+=(const char* psz);
    CString& operator+=(char ch);
    void Append(const char* p, int n) { m_data.append(p, static_cast<std::size_t>(n)); }

    // Loads string nID of the string table (converted to code page 932). FALSE if there is none.
    BOOL LoadString(UINT nID);

    // Direct access for framework code.
    const std::string& str() const { return m_data; }
    std::string& str() { return m_data; }
    std::string_view view() const { return m_data; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_data == b.m_data; }
    friend bool operator==(const CString& a, const char* b) { return a.m_data == b; }
    friend bool operator==(const char* a, const CString& b) { return b.m_data == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_data < b.m_data; }

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);

private:
    std::string m_data;
};

// The framework's own substitution for %1 and %2 in its texts (never used with outside input as the
// pattern).
void AfxFormatString1(CString& rString, UINT nIDS, const char* lpsz1);
void AfxFormatString2(CString& rString, UINT nIDS, const char* lpsz1, const char* lpsz2);
CString AfxFormatStrings(const CString& pattern, const char* lpsz1, const char* lpsz2 = nullptr);
