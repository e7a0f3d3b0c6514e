#pragma once
#include <optional>

#include "framework/core/CFile.h"
#include "net/CSocket.h"

// Archive-compatible stream over a socket: a read is one Receive, a write is one Send of all bytes;
// a failure of either throws CFileException(generic, errno). Deleting it leaves the socket open.
// Inside a record (CArchive::Record) the reads, and the writes, of that record share one answer
// limit: a peer that trickles a record, or takes one a little at a time, holds the caller for at
// most CSocket::s_nAnswerLimitMs in all.
class CSocketFile : public CFile {
public:
    explicit CSocketFile(CSocket* pSocket, BOOL bArchiveCompatible = TRUE);
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void BeginRecord(bool bLoading) override;
    void EndRecord(bool bLoading) override;

private:
    struct Direction {
        bool inRecord{false};
        std::optional<CSocket::Clock::time_point> waitEnd;  // set by the record's first wait
    };
    Direction& Of(bool bLoading) { return bLoading ? m_load : m_store; }

    CSocket* m_pSocket;
    Direction m_load;
    Direction m_store;
};
