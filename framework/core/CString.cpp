#include "framework/core/CString.h"

#include <algorithm>
#include <cstring>

#include "framework/core/StringTable.h"

namespace {
std::size_t ToSize(int n) {
    return static_cast<std::size_t>(std::max(n, 0));
}
}  // namespace

CString::CString(const char* psz) : m_data(psz ? psz : "") {}

CString::CString(const char* p, int nLength) {
    if (p && nLength > 0) m_data.assign(p, static_cast<std::size_t>(nLength));
}

CString::CString(char ch, int nRepeat) : m_data(ToSize(nRepeat), ch) {}

// Out-of-range counts and starts are clamped to the string, as the framework's CString does.
CString CString::Left(int nCount) const {
    return CString(m_data.substr(0, ToSize(nCount)));
}

CString CString::Mid(int nFirst) const {
    const std::size_t first = std::min(ToSize(nFirst), m_data.size());
    return CString(m_data.substr(first));
}

CString CString::Mid(int nFirst, int nCount) const {
    const std::size_t first = std::min(ToSize(nFirst), m_data.size());
    return CString(m_data.substr(first, ToSize(nCount)));
}

CString CString::Right(int nCount) const {
    const std::size_t n = std::min(ToSize(nCount), m_data.size());
    return CString(m_data.substr(m_data.size() - n));
}

int CString::Find(char ch, int nStart) const {
    const std::size_t start = ToSize(nStart);
    if (start >= m_data.size()) return -1;
    const std::size_t at = m_data.find(ch, start);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Compare(const char* psz) const {
    const int c = m_data.compare(psz ? psz : "");
    return (c > 0) - (c < 0);
}

CString& CString::operator=(const char* psz) {
    m_data.assign(psz ? psz : "");
    return *this;
}

CString& CString::operator+=(const CString& s) {
    m_data += s.m_data;
    return *this;
}

CString& CString::operator+=(const char* psz) {
    if (psz) m_data += psz;
    return *this;
}

CString& CString::operator+=(char ch) {
    m_data += ch;
    return *this;
}

BOOL CString::LoadString(UINT nID) {
    return AfxLoadString(nID, *this);
}

CString operator+(const CString& a, const CString& b) {
    return CString(a.m_data + b.m_data);
}

CString operator+(const CString& a, const char* b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b) {
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
}

// One pass over the pattern: "%1"/"%2" are replaced by their argument, and the inserted text is
// never looked at again, so a "%1" inside an argument stays as it is. A "%n" without an argument
// and any other '%' are kept. '%' and the digits are below 0x40, so they are never the second byte
// of a double-byte character and a byte scan is safe on code page 932.
CString AfxFormatStrings(const CString& pattern, const char* lpsz1, const char* lpsz2) {
    const std::string& src = pattern.str();
    std::string out;
    out.reserve(src.size() + (lpsz1 ? std::strlen(lpsz1) : 0) + (lpsz2 ? std::strlen(lpsz2) : 0));
    for (std::size_t i = 0; i < src.size(); ++i) {
        if (src[i] == '%' && i + 1 < src.size()) {
            const char* arg = src[i + 1] == '1' ? lpsz1 : src[i + 1] == '2' ? lpsz2 : nullptr;
            if (arg) {
                out += arg;
                ++i;
                continue;
            }
        }
        out += src[i];
    }
    return CString(std::move(out));
}

// Like the framework: when the table has no string nIDS, rString is left as it was.
void AfxFormatString1(CString& rString, UINT nIDS, const char* lpsz1) {
    CString pattern;
    if (AfxLoadString(nIDS, pattern)) rString = AfxFormatStrings(pattern, lpsz1 ? lpsz1 : "");
}

void AfxFormatString2(CString& rString, UINT nIDS, const char* lpsz1, const char* lpsz2) {
    CString pattern;
    if (AfxLoadString(nIDS, pattern))
        rString = AfxFormatStrings(pattern, lpsz1 ? lpsz1 : "", lpsz2 ? lpsz2 : "");
}
