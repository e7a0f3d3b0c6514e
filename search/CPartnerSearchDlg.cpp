#include "search/CPartnerSearchDlg.h"

#include "framework/core/Cp932.h"
#include "framework/ui/dialogs/AfxMessageBox.h"
#include "framework/ui/dialogs/CDataExchange.h"
#include "search/CComSocket.h"
#include "search/HandleFile.h"

namespace {
constexpr const char* kHandleFile = "mirelo.ini";
constexpr int kMaxHandleBytes = 50;
constexpr int kMaxServerAddrBytes = 255;
// The system-message box shows the server's latest status lines; older ones make room.
constexpr int kSysLogMaxChars = 65536;
constexpr int kSysLogMaxLines = 2000;
}  // namespace

CPartnerSearchDlg::CPartnerSearchDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CPartnerSearchDlg::~CPartnerSearchDlg() {
    // The window's end has closed the link already; this only guards against a dialog object
    // that goes while a link is somehow left.
    Link().Drop();
}

void CPartnerSearchDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnSearch);
    DDX_Control(pDX, IDC_SYS_LOG, m_editSysLog);
    DDX_Text(pDX, IDC_CHANNEL_NO, m_nChannelNo);
    DDV_MinMaxInt(pDX, m_nChannelNo, 0, 99);
    DDX_Text(pDX, IDC_HANDLE_NAME, m_strHandleName);
    DDV_MaxChars(pDX, m_strHandleName, kMaxHandleBytes);
    DDX_Text(pDX, IDC_SERVER_ADDR, m_strServerAddr);
    DDV_MaxChars(pDX, m_strServerAddr, kMaxServerAddrBytes);
    DDX_Text(pDX, IDC_SYS_LOG, m_strSysLog);
}

void CPartnerSearchDlg::OnOK() {
    // A failed check has shown its box and put the focus on the field: the user corrects it first.
    if (!UpdateData(TRUE)) return;
    if (m_strHandleName.IsEmpty()) {
        static const std::string prompt = cp932::FromUtf8("ハンドル名を入力してください");
        AfxMessageBox(prompt.c_str(), MB_OK | MB_ICONHAND, 0);
        return;
    }
    SaveHandleName();
    m_btnSearch.EnableWindow(FALSE);
    m_bServerOpen = ConnectToServer();
    if (!m_bServerOpen) m_btnSearch.EnableWindow(TRUE);
}

void CPartnerSearchDlg::OnCancel() {
    // Records that a share left come before the user's quit, as in one pass over them; one of
    // them may end the search, and the quit then comes after its end.
    Link().FinishReading();
    if (IsEnding()) return;
    if (m_bServerOpen) CloseServerLink();
    CDialog::OnCancel();
}

void CPartnerSearchDlg::OnDestroy() {
    CDialog::OnDestroy();
    if (m_bServerOpen) CloseServerLink();
    // A run after this one may show its own notice.
    m_bMsgAnswered = FALSE;
}

void CPartnerSearchDlg::AppendSysLog(const CString& strText) {
    // When an earlier field fails its check the member is stale; the box itself knows its end.
    const BOOL exchanged = UpdateData(TRUE);
    const CString line = strText + "\r\n";
    const int n = exchanged ? m_strSysLog.GetLength() : m_editSysLog.GetWindowTextLength();
    m_editSysLog.KeepNewestLines(kSysLogMaxChars, kSysLogMaxLines);
    m_editSysLog.SetSel(n, n);
    m_editSysLog.ScrollCaret();
    m_editSysLog.ReplaceSel(line, FALSE);
}

void CPartnerSearchDlg::LoadHandleName() {
    const std::optional<CString> line = handlefile::ReadFirstLine(kHandleFile);
    if (!line) return;
    // The field takes at most 50 bytes; a longer line from the file would fail every later field
    // exchange, so it is cut here, at a whole character.
    m_strHandleName = line->Left(static_cast<int>(cp932::PrefixWithoutSplit(line->view(), kMaxHandleBytes)));
}

void CPartnerSearchDlg::SaveHandleName() {
    handlefile::Replace(kHandleFile, m_strHandleName + "\r\n");
}
