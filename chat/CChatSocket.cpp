/*
 * Turns both the receive and the close notice into one ReadPending call on the owner, after the
 * base class has run.
 */
#include "chat/CChatSocket.h"

IMPLEMENT_DYNAMIC(CChatSocket, CSocket)

CChatSocket::CChatSocket(ChatSocketOwner* pDoc) : m_pDoc(pDoc) {}

void CChatSocket::OnReceive(int nErrorCode) {
    CSocket::OnReceive(nErrorCode);
    ChatSocketOwner* pDoc = m_pDoc;
    pDoc->ReadPending();
}

void CChatSocket::OnClose(int nErrorCode) {
    CSocket::OnClose(nErrorCode);
    ChatSocketOwner* pDoc = m_pDoc;
    pDoc->ReadPending();
}
