#pragma once
// The buffered record stream over a CFile, one direction per archive.
//
// Strings:  L <= 254: [L]   L <= 0xFFFD: [FF][L lo][L hi]   else: [FF][FF FF][L as 4 bytes LE]
//           [FF][FE FF] then a length in 16-bit units: UTF-16LE text (read only)
// Counts:   N <= 0xFFFE: [N as 2 bytes LE]   else: [FF FF][N as 4 bytes LE]
// (framework/core/WireFormat.h holds these constants for every reader and writer of the layout.)
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "framework/core/CFile.h"
#include "framework/core/CString.h"
#include "framework/core/WireFormat.h"

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };

    // The load or the store of one record, as the stream sees it (CFile::BeginRecord). The record
    // ends with the scope, a failed one too; an aborted archive's file still hears of the end.
    class Record {
    public:
        explicit Record(const CArchive& ar) : m_pFile(ar.m_pFile), m_bLoading(ar.IsLoading() != 0) {
            if (m_pFile != nullptr) m_pFile->BeginRecord(m_bLoading);
        }
        ~Record() {
            if (m_pFile != nullptr) m_pFile->EndRecord(m_bLoading);
        }
        Record(const Record&) = delete;
        Record& operator=(const Record&) = delete;

    private:
        CFile* m_pFile;
        bool m_bLoading;
    };

    // Bounds on what a reader accepts; a larger declared length or count fails the read with
    // CFileException(generic, EMSGSIZE) before anything is allocated for it. A text is read into
    // memory as its bytes arrive, never reserved ahead of them beyond twice what is in hand.
    static constexpr DWORD kMaxStringBytes = wire::kMaxStringBytes;
    static constexpr DWORD kMaxCount = wire::kMaxCount;

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    ~CArchive();  // Flush unless aborted; writes nothing after Abort
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_nMode == load; }
    BOOL IsStoring() const { return m_nMode == store; }
    BOOL IsBufferEmpty() const { return IsLoading() ? m_rcur == m_rlim : m_wcur == m_buf; }
    // Loading: bytes taken from the stream and not yet read.
    std::size_t GetUnreadCount() const { return static_cast<std::size_t>(m_rlim - m_rcur); }
    void Flush();
    void Abort();
    void Close();
    CFile* GetFile() const { return m_pFile; }

    CArchive& operator<<(BYTE b) {
        if (m_wlim - m_wcur < 1) MakeRoom(1);
        *m_wcur++ = b;
        return *this;
    }
    CArchive& operator<<(WORD w) {
        if (m_wlim - m_wcur < 2) MakeRoom(2);
        m_wcur[0] = static_cast<BYTE>(w);
        m_wcur[1] = static_cast<BYTE>(w >> 8);
        m_wcur += 2;
        return *this;
    }
    CArchive& operator<<(DWORD dw) {
        if (m_wlim - m_wcur < 4) MakeRoom(4);
        for (int i = 0; i < 4; ++i) m_wcur[i] = static_cast<BYTE>(dw >> (8 * i));
        m_wcur += 4;
        return *this;
    }
    CArchive& operator<<(const CString& s) {
        // Short texts (the usual chat line) go straight into the buffer when they fit.
        const std::size_t n = s.size();
        if (n<wire::kByteEscape&& static_cast<std::size_t>(m_wlim - m_wcur)> n) {
            *m_wcur++ = static_cast<BYTE>(n);
            std::memcpy(m_wcur, s.data(), n);
            m_wcur += n;
            return *this;
        }
        return WriteString(s);
    }
    CArchive& operator>>(BYTE& b) {
        if (m_rlim - m_rcur < 1) FillAtLeast(1);
        b = *m_rcur++;
        return *this;
    }
    CArchive& operator>>(WORD& w) {
        if (m_rlim - m_rcur < 2) FillAtLeast(2);
        w = static_cast<WORD>(m_rcur[0] | m_rcur[1] << 8);
        m_rcur += 2;
        return *this;
    }
    CArchive& operator>>(DWORD& dw) {
        if (m_rlim - m_rcur < 4) FillAtLeast(4);
        dw = static_cast<DWORD>(m_rcur[0]) | static_cast<DWORD>(m_rcur[1]) << 8 |
             static_cast<DWORD>(m_rcur[2]) << 16 | static_cast<DWORD>(m_rcur[3]) << 24;
        m_rcur += 4;
        return *this;
    }
    CArchive& operator>>(CString& s) {
        ReadString(s, kMaxStringBytes);
        return *this;
    }

    // Reads one string whose declared size (L bytes, or 2n bytes for a wide text) is at most
    // nMaxBytes, and returns that size; a record uses it to share one budget among its texts.
    // A larger size fails with CFileException(generic, EMSGSIZE). s is set only when complete.
    // With bToZero, s keeps only the bytes before the first zero byte (all bytes are consumed).
    DWORD ReadString(CString& s, DWORD nMaxBytes, bool bToZero = false) {
        // Inline for the usual chat text: a one-byte length and all its bytes already buffered.
        if (m_rlim - m_rcur > 0 && *m_rcur < wire::kByteEscape && *m_rcur < m_rlim - m_rcur &&
            DWORD{*m_rcur} <= nMaxBytes) {
            const std::size_t len = *m_rcur;
            const auto* text = reinterpret_cast<const char*>(m_rcur + 1);
            const void* zero = bToZero ? std::memchr(text, 0, len) : nullptr;
            // Straight from the buffer into its place; a short text needs no block of its own.
            s.Assign(text,
                     zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : len);
            m_rcur += 1 + len;
            return static_cast<DWORD>(len);
        }
        return ReadStringSlow(s, nMaxBytes, bToZero);
    }

    void WriteCount(DWORD n) {
        if (n <= wire::kCountWordMax) {
            *this << static_cast<WORD>(n);
        } else {
            *this << wire::kWordEscape << n;
        }
    }
    // Fails with CFileException(generic, EMSGSIZE) above kMaxCount, or above nMax if smaller.
    DWORD ReadCount(DWORD nMax = kMaxCount) {
        if (m_rlim - m_rcur >= 2) {  // inline for the usual short form, already buffered
            const DWORD w = static_cast<DWORD>(m_rcur[0] | m_rcur[1] << 8);
            if (w != wire::kWordEscape && w <= nMax && w <= kMaxCount) {
                m_rcur += 2;
                return w;
            }
        }
        return ReadCountSlow(nMax);
    }
    void Write(const void* lpBuf, UINT nMax);
    // Reads exactly nMax bytes or throws CArchiveException(endOfFile).
    void ReadExactly(void* lpBuf, UINT nMax);

private:
    // Loading: [m_rcur, m_rlim) are the unread bytes. Storing: [m_buf, m_wcur) are pending and
    // m_wlim is the end of the buffer. The other direction's pair stays empty, so using an archive
    // the wrong way (or after Abort) always takes the checked slow path.
    CArchive& WriteString(const CString& s);
    DWORD ReadStringSlow(CString& s, DWORD nMaxBytes, bool bToZero);
    DWORD ReadCountSlow(DWORD nMax);
    void FillAtLeast(std::size_t k);
    void MakeRoom(std::size_t k);
    void WriteBuffer();
    void RequireFile() const;
    DWORD ReadLength(bool allowWide, bool& wide);
    template <class Str>
    void ReadText(Str& out, std::size_t nBytes);
    std::size_t ReadDirect(BYTE* p, std::size_t n);
    void RefillFor(std::size_t n);

    UINT m_nMode{store};
    CFile* m_pFile{nullptr};
    std::size_t m_bufSize{0};
    std::unique_ptr<BYTE[]> m_owned;
    BYTE* m_buf{nullptr};
    BYTE* m_rcur{nullptr};
    BYTE* m_rlim{nullptr};
    BYTE* m_wcur{nullptr};
    BYTE* m_wlim{nullptr};
    bool m_aborted{false};
};
