/*
 * Passes the matchmaking socket's events on to the search dialog, which does all reading and ends
 * the link; the socket itself keeps no state beyond the pointer to that dialog.
 */
#include "search/CComSocket.h"

#include "search/CPartnerSearchDlg.h"

IMPLEMENT_DYNAMIC(CComSocket, CSocket)

CComSocket::CComSocket(CPartnerSearchDlg* pDlg) : m_pDlg(pDlg) {}

void CComSocket::OnReceive(int nErrorCode) {
    // The base class has to run first, as the object may no longer exist once the dialog has read.
    CSocket::OnReceive(nErrorCode);
    m_pDlg->ReadServerPending();
}

void CComSocket::OnClose(int nErrorCode) {
    CSocket::OnClose(nErrorCode);
    m_pDlg->ServerStreamEnded();
}
