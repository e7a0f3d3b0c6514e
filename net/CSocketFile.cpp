#include "net/CSocketFile.h"

#include <climits>

#include "framework/core/Exceptions.h"

CSocketFile::CSocketFile(CSocket* pSocket, BOOL) : m_pSocket(pSocket) {}

void CSocketFile::BeginRecord(bool bLoading) {
    Of(bLoading) = Direction{true, std::nullopt};
}

void CSocketFile::EndRecord(bool bLoading) {
    Of(bLoading) = Direction{};
}

UINT CSocketFile::Read(void* lpBuf, UINT nCount) {
    if (nCount == 0) return 0;
    const int want = nCount > INT_MAX ? INT_MAX : static_cast<int>(nCount);
    // Outside a record each read has a limit of its own.
    std::optional<CSocket::Clock::time_point> once;
    const int n = m_pSocket->ReceivePart(lpBuf, want, m_load.inRecord ? m_load.waitEnd : once);
    if (n < 0) AfxThrowFileException(CFileException::generic, CAsyncSocket::GetLastError());
    return static_cast<UINT>(n);
}

void CSocketFile::Write(const void* lpBuf, UINT nCount) {
    const char* bytes = static_cast<const char*>(lpBuf);
    std::optional<CSocket::Clock::time_point> once;
    std::optional<CSocket::Clock::time_point>& waitEnd = m_store.inRecord ? m_store.waitEnd : once;
    while (nCount > 0) {
        const int chunk = nCount > INT_MAX ? INT_MAX : static_cast<int>(nCount);
        if (m_pSocket->SendPart(bytes, chunk, waitEnd) != chunk)
            AfxThrowFileException(CFileException::generic, CAsyncSocket::GetLastError());
        bytes += chunk;
        nCount -= static_cast<UINT>(chunk);
    }
}
