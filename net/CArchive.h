#pragma once
// The buffered record stream over a CFile, one direction per archive.
//
// Strings:  L <= 254: [L]   L <= 0xFFFD: [FF][L lo][L hi]   else: [FF][FF FF][L as 4 bytes LE]
//           [FF][FE FF] then a length in 16-bit units: UTF-16LE text (read only)
// Counts:   N <= 0xFFFE: [N as 2 bytes LE]   else: [FF FF][N as 4 bytes LE]
#include <vector>

#include "framework/core/CFile.h"
#include "framework/core/CString.h"

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };

    // Bounds on what a reader accepts; a larger declared length or count fails the read with
    // CFileException(generic, EMSGSIZE) before anything is allocated for it.
    static constexpr DWORD kMaxStringBytes = 16u * 1024 * 1024;
    static constexpr DWORD kMaxCount = 1024u * 1024;

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    ~CArchive();  // Flush unless aborted; writes nothing after Abort
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_nMode == load; }
    BOOL IsStoring() const { return m_nMode == store; }
    BOOL IsBufferEmpty() const;
    void Flush();
    void Abort();
    void Close();
    CFile* GetFile() const { return m_pFile; }

    CArchive& operator<<(BYTE b);
    CArchive& operator<<(WORD w);
    CArchive& operator<<(DWORD dw);
    CArchive& operator<<(const CString& s);
    CArchive& operator>>(BYTE& b);
    CArchive& operator>>(WORD& w);
    CArchive& operator>>(DWORD& dw);
    CArchive& operator>>(CString& s);

    void WriteCount(DWORD n);
    DWORD ReadCount();
    void Write(const void* lpBuf, UINT nMax);
    // Reads exactly nMax bytes or throws CArchiveException(endOfFile).
    void ReadExactly(void* lpBuf, UINT nMax);

private:
    // private details are the implementation's
    UINT m_nMode;
    CFile* m_pFile;
    std::vector<BYTE> m_buffer;
    std::size_t m_pos{0};
    std::size_t m_end{0};
    bool m_aborted{false};
};
