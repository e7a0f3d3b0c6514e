#pragma once
#include "framework/core/CFile.h"

class CSocket;

// Archive-compatible stream over a socket: a read is one Receive, a write is one Send of all bytes;
// a failure of either throws CFileException(generic, errno). Deleting it leaves the socket open.
class CSocketFile : public CFile {
public:
    explicit CSocketFile(CSocket* pSocket, BOOL bArchiveCompatible = TRUE);
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;

private:
    CSocket* m_pSocket;
};
