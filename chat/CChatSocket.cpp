#include "chat/CChatSocket.h"

#include "app/CMireloDoc.h"

IMPLEMENT_DYNAMIC(CChatSocket, CSocket)

CChatSocket::CChatSocket(CMireloDoc* pDoc) : m_pDoc(pDoc) {}

void CChatSocket::OnReceive(int nErrorCode) {
    CSocket::OnReceive(nErrorCode);
    CMireloDoc* pDoc = m_pDoc;
    pDoc->ReadPending();
}

void CChatSocket::OnClose(int nErrorCode) {
    CSocket::OnClose(nErrorCode);
    CMireloDoc* pDoc = m_pDoc;
    pDoc->ReadPending();
}
