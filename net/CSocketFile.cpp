/*
 * Lets code written for CFile read and write a socket, by passing each call to the socket's
 * blocking Receive and Send and turning their error returns into exceptions.
 */
#include "net/CSocketFile.h"

#include <climits>

#include "framework/core/Exceptions.h"
#include "net/CSocket.h"

CSocketFile::CSocketFile(CSocket* pSocket, BOOL) : m_pSocket(pSocket) {}

UINT CSocketFile::Read(void* lpBuf, UINT nCount) {
    if (nCount == 0) return 0;
    const int want = nCount > INT_MAX ? INT_MAX : static_cast<int>(nCount);
    // May bring fewer bytes than asked for; 0 here means the peer has closed its side.
    const int n = m_pSocket->Receive(lpBuf, want);
    if (n < 0) AfxThrowFileException(CFileException::generic, CAsyncSocket::GetLastError());
    return static_cast<UINT>(n);
}

void CSocketFile::Write(const void* lpBuf, UINT nCount) {
    const char* bytes = static_cast<const char*>(lpBuf);
    while (nCount > 0) {
        const int chunk = nCount > INT_MAX ? INT_MAX : static_cast<int>(nCount);
        // CSocket::Send returns the full count or -1, so a mismatch means failure.
        if (m_pSocket->Send(bytes, chunk) != chunk)
            AfxThrowFileException(CFileException::generic, CAsyncSocket::GetLastError());
        bytes += chunk;
        nCount -= static_cast<UINT>(chunk);
    }
}
