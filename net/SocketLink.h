#pragma once
// The sequence both links share: the socket, its stream and the two archives, made together,
// read record by record, and let go of in one of two ways. Each link keeps the four pointers as
// its own members (each null when absent, cleared right after its object is deleted); a
// SocketLink is a short-lived view on them.
#include <memory>
#include <utility>

#include "framework/core/CArchive.h"
#include "net/CSocket.h"
#include "net/CSocketFile.h"
#include "net/ReadShare.h"

template <class TSocket>
class SocketLink {
public:
    static constexpr int kArchiveBufferSize = 4096;
    static constexpr int kDrainBufferSize = 50;
    // A peer normally closes its side at once after our shutdown; one that does not is given
    // this long before the link is let go anyway.
    static constexpr int kDrainLimitMs = 5000;

    SocketLink(TSocket*& pSocket, CSocketFile*& pFile, CArchive*& pArchiveIn, CArchive*& pArchiveOut)
        : m_pSocket(pSocket), m_pFile(pFile), m_pArchiveIn(pArchiveIn), m_pArchiveOut(pArchiveOut) {}

    // Takes the new socket, creates and connects it. cannotCreate() reports a socket that cannot
    // be made; retry() asks whether a failed connect is tried again. TRUE once the stream and
    // both archives stand; otherwise the socket is gone again.
    template <class CannotCreate, class Retry>
    BOOL Open(TSocket* pSocket, const char* lpszAddress, UINT nPort, CannotCreate cannotCreate, Retry retry) {
        m_pSocket = pSocket;
        if (!m_pSocket->Create(0, 1, FD_ALL_EVENTS, nullptr)) {
            DeleteSocket();
            cannotCreate();
            return FALSE;
        }
        while (!m_pSocket->Connect(lpszAddress, nPort)) {
            if (!retry()) {
                DeleteSocket();
                return FALSE;
            }
        }
        m_pFile = new CSocketFile(m_pSocket, TRUE);
        m_pArchiveIn = new CArchive(m_pFile, CArchive::load, kArchiveBufferSize);
        m_pArchiveOut = new CArchive(m_pFile, CArchive::store, kArchiveBufferSize);
        return TRUE;
    }

    // Reads records while whole ones are buffered, as long as the link stands. receiveOne(share,
    // pRest) reads and handles one record, or goes on with pRest, one whose texts were cut short;
    // it returns the record again when its share ran out within its texts, null once it is
    // through. A run stops after its share (ReadShare) and goes on from a posted continuation,
    // readAgain(pRest), before anything newer on the socket: the order of records and of their
    // texts never changes.
    template <class Record, class ReceiveOne, class ReadAgain>
    void ReadPending(std::shared_ptr<Record> pRest, ReceiveOne receiveOne, ReadAgain readAgain) {
        // A notification can still be queued for a link that has ended meanwhile.
        if (m_pArchiveIn == nullptr) return;
        ReadShare share;
        for (;;) {
            pRest = receiveOne(share, std::move(pRest));
            // The record may have ended the link, and with it this notification's socket.
            if (m_pSocket == nullptr || m_pArchiveIn == nullptr) return;
            if (pRest) break;
            if (m_pArchiveIn->IsBufferEmpty()) return;
            share.CountRecord();
            if (share.Spent()) break;
        }
        // The socket may have nothing new for these bytes, so no notification would come.
        CArchive** ppArchiveIn = &m_pArchiveIn;
        m_pSocket->PostContinuation([ppArchiveIn, pRest, readAgain = std::move(readAgain)] {
            if (*ppArchiveIn != nullptr && (pRest || !(*ppArchiveIn)->IsBufferEmpty())) readAgain(pRest);
        });
    }

    // What a share left is handled before the owner ends the link: read in one pass, it would
    // have come before the user's command that ends it. The link may be gone afterwards.
    void FinishReading() {
        if (m_pSocket != nullptr) m_pSocket->FinishContinuation();
    }

    // After the owner's own closing record (or none, if sending had broken): the sending side is
    // shut down and whatever the peer still sends is read and dropped until it closes, so the
    // peer sees an orderly end. Without a socket nothing is shut down or awaited.
    void Close() {
        // Close lets go of the storing archive first, Drop of the loading one: each link has
        // always done so, and no peer can tell, since by then the storing archive has been
        // flushed or aborted and writes nothing when it goes.
        Delete(m_pArchiveOut);
        Delete(m_pArchiveIn);
        Delete(m_pFile);
        if (m_pSocket != nullptr) {
            m_pSocket->ShutDown(CAsyncSocket::sends);
            m_pSocket->DrainUntilClosed(kDrainBufferSize, kDrainLimitMs);
        }
        DeleteSocket();
    }

    // The peer ended the link (a closing record, the end of its stream) or it broke: nothing more
    // is said and nothing is awaited.
    void Drop() {
        if (m_pArchiveOut != nullptr) m_pArchiveOut->Abort();
        Delete(m_pArchiveIn);
        Delete(m_pArchiveOut);
        Delete(m_pFile);
        DeleteSocket();  // may be the socket whose notification runs this; nothing touches it after
    }

private:
    template <class T>
    static void Delete(T*& p) {
        delete p;
        p = nullptr;
    }
    void DeleteSocket() { Delete(m_pSocket); }

    TSocket*& m_pSocket;
    CSocketFile*& m_pFile;
    CArchive*& m_pArchiveIn;
    CArchive*& m_pArchiveOut;
};
