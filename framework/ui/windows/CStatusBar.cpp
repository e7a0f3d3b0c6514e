#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "framework/core/StringTable.h"
#include "framework/ui/desktop/KeyIndicators.h"
#include "framework/ui/edit/WidgetText.h"
#include "framework/ui/windows/CControlBar.h"
#include "framework/ui/windows/CFrameWnd.h"

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

namespace {

bool IsKeyIndicator(UINT nID) {
    return nID == ID_INDICATOR_CAPS || nID == ID_INDICATOR_NUM || nID == ID_INDICATOR_SCRL ||
           nID == ID_INDICATOR_KANA;
}

}  // namespace

CStatusBar::CStatusBar() = default;

CStatusBar::~CStatusBar() = default;

void CStatusBar::SetKeyStateProbe(KeyStateProbe probe) {
    m_keyStateProbe = std::move(probe);
}

bool CStatusBar::KeyStateOn(UINT nID) const {
    if (m_keyStateProbe) return m_keyStateProbe(nID);
    return keyindicators::State(nID).value_or(false);
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateInFrame(pParentWnd, dwStyle, nID, [](QMainWindow* main) {
        auto* bar = new QStatusBar(main);
        bar->setSizeGripEnabled(true);
        return bar;
    });
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    auto* bar = qobject_cast<QStatusBar*>(m_pWidget);
    if (bar == nullptr || nIDCount < 0 || (nIDCount > 0 && lpIDArray == nullptr)) return FALSE;
    std::vector<CString> texts;
    for (int i = 0; i < nIDCount; ++i) {
        CString text;
        if (lpIDArray[i] != ID_SEPARATOR && !AfxLoadString(lpIDArray[i], text)) return FALSE;
        texts.push_back(text);
    }
    for (QLabel* pane : m_panes) {
        bar->removeWidget(pane);
        delete pane;
    }
    m_panes.clear();
    m_ids.assign(lpIDArray, lpIDArray + nIDCount);
    m_texts = std::move(texts);
    for (int i = 0; i < nIDCount; ++i) {
        auto* pane = new QLabel(bar);
        pane->setTextFormat(Qt::PlainText);
        const UINT nID = m_ids[static_cast<std::size_t>(i)];
        if (nID == ID_SEPARATOR) {
            // The message pane takes the free width; its text never widens the window.
            pane->setMinimumWidth(1);
            pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            bar->addWidget(pane, 1);
        } else {
            // An indicator keeps the width of its text whether it shows it or not.
            const QString text = widgettext::ToQt(m_texts[static_cast<std::size_t>(i)].view());
            pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 8);
            pane->setAlignment(Qt::AlignCenter);
            pane->setFrameShape(QFrame::Panel);
            pane->setFrameShadow(QFrame::Sunken);
            bar->addPermanentWidget(pane);
        }
        m_panes.push_back(pane);
    }
    CString idle;
    if (!m_ids.empty() && m_ids.front() == ID_SEPARATOR && AfxLoadString(AFX_IDS_IDLEMESSAGE, idle))
        SetPaneText(0, idle);
    RefreshIndicators();
    // Lock keys change while another window has the keyboard too: the window system tells us.
    if (!m_bWatchingKeys) {
        m_bWatchingKeys = true;
        keyindicators::Watch(bar, [this] { RefreshIndicators(); });
    }
    return TRUE;
}

void CStatusBar::SetPaneText(int nIndex, const char* lpszNewText) {
    if (m_pWidget == nullptr || nIndex < 0 || nIndex >= static_cast<int>(m_panes.size())) return;
    const QString text = widgettext::ToQt(lpszNewText != nullptr ? lpszNewText : "");
    QLabel* pane = m_panes[static_cast<std::size_t>(nIndex)];
    if (pane->text() != text) pane->setText(text);
}

CString CStatusBar::GetPaneText(int nIndex) const {
    if (m_pWidget == nullptr || nIndex < 0 || nIndex >= static_cast<int>(m_panes.size())) return CString();
    return widgettext::FromQt(m_panes[static_cast<std::size_t>(nIndex)]->text());
}

UINT CStatusBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_ids[static_cast<std::size_t>(nIndex)] : 0;
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* /*pTarget*/, BOOL /*bDisableIfNoHndler*/) {
    RefreshIndicators();
}

void CStatusBar::RefreshIndicators() {
    if (m_pWidget == nullptr) return;
    for (std::size_t i = 0; i < m_ids.size() && i < m_panes.size(); ++i) {
        if (!IsKeyIndicator(m_ids[i])) continue;
        SetPaneText(static_cast<int>(i), KeyStateOn(m_ids[i]) ? m_texts[i].GetString() : "");
    }
}
