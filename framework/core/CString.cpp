#include "framework/core/CString.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "framework/core/StringTable.h"

namespace {
std::size_t ToSize(int n) {
    return static_cast<std::size_t>(std::max(n, 0));
}
}  // namespace

CString::CString(const char* psz) : CString() {
    if (psz) Assign(psz, std::strlen(psz));
}

CString::CString(const char* p, int nLength) : CString() {
    if (p && nLength > 0) Assign(p, static_cast<std::size_t>(nLength));
}

CString::CString(char ch, int nRepeat) : CString() {
    const std::size_t n = ToSize(nRepeat);
    if (n > kLocalBytes) Grow(n, 0);
    std::memset(m_p, ch, n);
    Resize(n);
}

CString& CString::operator=(const CString& s) {
    if (this != &s) Assign(s.m_p, s.m_size);
    return *this;
}

CString& CString::operator=(CString&& s) noexcept {
    if (this != &s) {
        Release();
        Take(s);
    }
    return *this;
}

void CString::Release() noexcept {
    if (!IsLocal()) delete[] m_p;
    m_p = m_local;
    Resize(0);
}

void CString::Grow(std::size_t n, std::size_t keep) {
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw std::length_error("CString");
    auto block = std::make_unique<char[]>(n + 1);
    std::memcpy(block.get(), m_p, keep);
    if (!IsLocal()) delete[] m_p;
    m_p = block.release();
    m_cap = static_cast<std::uint32_t>(n);
    Resize(keep);
}

// p may point into this string: the bytes are copied before the old block goes.
void CString::AssignLong(const char* p, std::size_t n) {
    CString fresh;
    fresh.Grow(n, 0);
    std::memcpy(fresh.m_p, p, n);
    fresh.Resize(n);
    *this = std::move(fresh);
}

void CString::append(const char* p, std::size_t n) {
    if (n == 0) return;
    const std::size_t size = m_size;
    if (size + n > Capacity()) {
        if (p >= m_p && p < m_p + size) {  // appending part of itself
            const CString copy(std::string_view(p, n));
            append(copy.m_p, n);
            return;
        }
        Grow(std::max(size + n, 2 * Capacity()), size);
    }
    std::memcpy(m_p + size, p, n);
    Resize(size + n);
}

void CString::reserve(std::size_t n) {
    if (n > Capacity()) Grow(n, m_size);
}

void CString::resize(std::size_t n) {
    const std::size_t size = m_size;
    if (n > Capacity()) Grow(n, size);
    if (n > size) std::memset(m_p + size, 0, n - size);
    Resize(n);
}

void CString::shrink_to_fit() {
    if (IsLocal() || m_cap == m_size) return;
    CString fitted(view());
    *this = std::move(fitted);
}

void CString::swap(CString& other) noexcept {
    CString tmp(std::move(other));
    other = std::move(*this);
    *this = std::move(tmp);
}

// Out-of-range counts and starts are clamped to the string, as the framework's CString does.
CString CString::Left(int nCount) const {
    return CString(view().substr(0, ToSize(nCount)));
}

CString CString::Mid(int nFirst) const {
    const std::size_t first = std::min(ToSize(nFirst), std::size_t{m_size});
    return CString(view().substr(first));
}

CString CString::Mid(int nFirst, int nCount) const {
    const std::size_t first = std::min(ToSize(nFirst), std::size_t{m_size});
    return CString(view().substr(first, ToSize(nCount)));
}

CString CString::Right(int nCount) const {
    const std::size_t n = std::min(ToSize(nCount), std::size_t{m_size});
    return CString(view().substr(m_size - n));
}

int CString::Find(char ch, int nStart) const {
    const std::size_t start = ToSize(nStart);
    if (start >= m_size) return -1;
    const std::size_t at = view().find(ch, start);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int CString::Compare(const char* psz) const {
    const int c = view().compare(psz ? psz : "");
    return (c > 0) - (c < 0);
}

int CString::Delete(int nIndex, int nCount) {
    const std::size_t size = m_size;
    const std::size_t first = std::min(ToSize(nIndex), size);
    const std::size_t n = std::min(ToSize(nCount), size - first);
    std::memmove(m_p + first, m_p + first + n, size - first - n);
    Resize(size - n);
    return GetLength();
}

CString& CString::operator=(const char* psz) {
    if (psz) {
        Assign(psz, std::strlen(psz));
    } else {
        Empty();
    }
    return *this;
}

CString& CString::operator+=(const CString& s) {
    append(s.m_p, std::size_t{s.m_size});
    return *this;
}

CString& CString::operator+=(const char* psz) {
    if (psz) append(psz, std::strlen(psz));
    return *this;
}

CString& CString::operator+=(char ch) {
    append(&ch, 1);
    return *this;
}

BOOL CString::LoadString(UINT nID) {
    return AfxLoadString(nID, *this);
}

CString operator+(const CString& a, const CString& b) {
    CString r;
    r.reserve(a.size() + b.size());
    r += a;
    r += b;
    return r;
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
    const std::string_view src = pattern.view();
    CString out;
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
    return out;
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
