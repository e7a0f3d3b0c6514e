#include "app/CMireloDoc.h"

#include <cstdlib>

#include "framework/core/Cp932.h"
#include "framework/ui/AfxMessageBox.h"
#include "res/Resource.h"
#include "search/CPartnerSearchDlg.h"

IMPLEMENT_DYNCREATE(CMireloDoc, CChatDocument)

namespace {

constexpr int kSearchChannel = 0;
constexpr int kRelayChannel = 1;

int RunSearch(CPartnerSearchDlg& dlg) {
    const auto& steps = CMireloDoc::Steps();
    return steps.runSearch ? steps.runSearch(dlg) : static_cast<int>(dlg.DoModal());
}

BOOL OpenLink(CMireloDoc& doc, const char* lpszHandle, const char* lpszAddress, int nChannel) {
    const auto& steps = CMireloDoc::Steps();
    return steps.openLink ? steps.openLink(doc, lpszHandle, lpszAddress, nChannel)
                          : doc.OpenChatLink(lpszHandle, lpszAddress, nChannel);
}

}  // namespace

CMireloDoc::CMireloDoc() = default;

CMireloDoc::~CMireloDoc() = default;

CMireloDoc::DriverSteps& CMireloDoc::Steps() {
    static DriverSteps steps;
    return steps;
}

void CMireloDoc::Serialize(CArchive& /*ar*/) {}

void CMireloDoc::DeleteContents() {
    CloseChatLink();
}

BOOL CMireloDoc::OnNewDocument() {
    // The base ends a chat that is still open (DeleteContents) and clears the log.
    if (!CChatDocument::OnNewDocument()) return FALSE;

    CPartnerSearchDlg dlg;
    dlg.LoadHandleName();
    dlg.m_strServerAddr = MIRELO_SERVER_ADDR;
    dlg.m_nChannelNo = kSearchChannel;
    for (;;) {
        // Cancel, the close box, the server's notice or a dialog that could not be made: the
        // process ends here through the standard exit, without the framework's shutdown steps.
        if (RunSearch(dlg) != IDOK) std::exit(0);

        // A further search goes to the other server, the one on this channel.
        dlg.m_nChannelNo = kRelayChannel;
        if (OpenLink(*this, dlg.m_strHandleName, dlg.m_strRelayAddr, kRelayChannel)) return TRUE;
        if (AfxMessageBox(IDS_CONNECT_OTHER_SERVER, MB_YESNO) != IDYES) return FALSE;
    }
}

BOOL CMireloDoc::SaveModified() {
    // Asked every time: whether a link is open or not, and whatever the modified flag says.
    static const CString question(cp932::FromUtf8("接続を終了しますか？"));
    return AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES ? TRUE : FALSE;
}
