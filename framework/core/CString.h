#pragma once
// A byte string of code page 932. Lengths are byte counts; the bytes may contain NUL.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/core/Types.h"

// Texts up to kLocalBytes long (a typical chat line with its handle) live inside the object, which
// is one cache line; longer ones in one block of their exact size. The bytes are always followed by
// a NUL, so GetString never copies.
class CString {
public:
    using value_type = char;
    static constexpr std::size_t kLocalBytes = 51;

    CString() noexcept { m_local[0] = '\0'; }
    CString(const char* psz);  // NOLINT(google-explicit-constructor): texts convert implicitly
    CString(const char* p, int nLength);
    CString(char ch, int nRepeat = 1);
    explicit CString(std::string_view bytes) : CString() { Assign(bytes.data(), bytes.size()); }
    CString(const CString& s) : CString() { Assign(s.m_p, s.m_size); }
    CString(CString&& s) noexcept : CString() { Take(s); }
    CString& operator=(const CString& s);
    CString& operator=(CString&& s) noexcept;
    ~CString() {
        if (!IsLocal()) delete[] m_p;
    }

    int GetLength() const { return static_cast<int>(m_size); }
    BOOL IsEmpty() const { return m_size == 0; }
    void Empty() { Resize(0); }

    // NUL-terminated view; bytes after an embedded NUL are not seen through it.
    const char* GetString() const { return m_p; }
    operator const char*() const { return m_p; }  // NOLINT: LPCTSTR conversion

    char GetAt(int i) const { return m_p[static_cast<std::size_t>(i)]; }
    char operator[](int i) const { return GetAt(i); }

    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;
    int Find(char ch, int nStart = 0) const;
    int Compare(const char* psz) const;
    // Removes nCount bytes from nIndex on (both clamped to the string); returns the new length.
    int Delete(int nIndex, int nCount = 1);

    CString& operator=(const char* psz);
    CString& operator+=(const CString& s);
    CString& operator+=(const char* psz);
    CString& operator+=(char ch);
    void Append(const char* p, int n) { append(p, static_cast<std::size_t>(n > 0 ? n : 0)); }

    // Loads string nID of the string table (converted to code page 932). FALSE if there is none.
    BOOL LoadString(UINT nID);

    // Direct access for framework code, in the standard containers' terms.
    std::string_view view() const { return {m_p, m_size}; }
    std::string str() const { return std::string(m_p, m_size); }
    std::size_t size() const { return m_size; }
    const char* data() const { return m_p; }
    char* data() { return m_p; }
    void clear() { Resize(0); }
    void Assign(const char* p, std::size_t n) {
        if (n > Capacity()) return AssignLong(p, n);
        std::memmove(m_p, p, n);
        Resize(n);
    }
    void append(const char* p, std::size_t n);
    // Room for n bytes in all; a heap block is sized exactly, so a reader can bound what it holds.
    void reserve(std::size_t n);
    void assign(const char* p, std::size_t n) { Assign(p, n); }
    // New bytes are zero.
    void resize(std::size_t n);
    void shrink_to_fit();
    void swap(CString& other) noexcept;

    friend bool operator==(const CString& a, const CString& b) { return a.view() == b.view(); }
    friend bool operator==(const CString& a, const char* b) { return a.view() == std::string_view(b); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.view() < b.view(); }

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);

private:
    bool IsLocal() const { return m_p == m_local; }
    std::size_t Capacity() const { return IsLocal() ? kLocalBytes : m_cap; }
    // Sets the length within the current room (n <= Capacity()) and ends the bytes with a NUL.
    void Resize(std::size_t n) {
        m_size = static_cast<std::uint32_t>(n);
        m_p[n] = '\0';
    }
    // Makes room for n bytes, keeping the first `keep` of the current ones.
    void Grow(std::size_t n, std::size_t keep);
    void AssignLong(const char* p, std::size_t n);
    void Release() noexcept;
    // *this holds nothing on the heap.
    void Take(CString& s) noexcept {
        if (s.IsLocal()) {
            std::memcpy(m_local, s.m_local, std::size_t{s.m_size} + 1);
        } else {
            m_p = s.m_p;
            m_cap = s.m_cap;
            s.m_p = s.m_local;
        }
        m_size = s.m_size;
        s.Resize(0);
    }

    char* m_p{m_local};
    std::uint32_t m_size{0};
    union {
        char m_local[kLocalBytes + 1];
        std::uint32_t m_cap;  // the heap block's room, without its NUL
    };
};
static_assert(sizeof(CString) == 64);

// The framework's own substitution for %1 and %2 in its texts (never used with outside input as the
// pattern).
void AfxFormatString1(CString& rString, UINT nIDS, const char* lpsz1);
void AfxFormatString2(CString& rString, UINT nIDS, const char* lpsz1, const char* lpsz2);
CString AfxFormatStrings(const CString& pattern, const char* lpsz1, const char* lpsz2 = nullptr);
