#include "app/CMireloDoc.h"

#include <cstdlib>

#include "app/CMireloApp.h"
#include "framework/core/Cp932.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
#include "res/Resource.h"
#include "search/CPartnerSearchDlg.h"

IMPLEMENT_DYNCREATE(CMireloDoc, CChatDocument)

namespace {

constexpr int kSearchChannel = 0;
constexpr int kRelayChannel = 1;

// The application this document was made for; null under another application class.
const CMireloApp* App() {
    return dynamic_cast<const CMireloApp*>(AfxGetApp());
}

// Looked up at each step: a test may change a step while the driver runs.
const CMireloDoc::DriverSteps& Steps() {
    static const CMireloDoc::DriverSteps real;
    const CMireloApp* app = App();
    return app != nullptr ? app->m_driverSteps : real;
}

int RunSearch(CPartnerSearchDlg& dlg) {
    const auto& steps = Steps();
    return steps.runSearch ? steps.runSearch(dlg) : static_cast<int>(dlg.DoModal());
}

BOOL OpenLink(CMireloDoc& doc, const char* lpszHandle, const char* lpszAddress, int nChannel) {
    const auto& steps = Steps();
    return steps.openLink ? steps.openLink(doc, lpszHandle, lpszAddress, nChannel)
                          : doc.OpenChatLink(lpszHandle, lpszAddress, nChannel);
}

}  // namespace

CMireloDoc::CMireloDoc() = default;

CMireloDoc::~CMireloDoc() = default;

void CMireloDoc::Serialize(CArchive& /*ar*/) {}

void CMireloDoc::DeleteContents() {
    CloseChatLink();
}

BOOL CMireloDoc::OnNewDocument() {
    // The base ends a chat that is still open (DeleteContents) and clears the log.
    if (!CChatDocument::OnNewDocument()) return FALSE;

    if (const CMireloApp* app = App()) m_nPortBase = app->m_nPortBase;
    CPartnerSearchDlg dlg;
    dlg.m_nPortBase = m_nPortBase;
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
