/*
 * Keeps a bounded queue of sent lines, oldest first, and matches arriving lines against it by
 * exact text.
 */
#include "ui/CChatDocument.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CChatDocument, CDocument)

void CChatDocument::NoteSentText(const CString& strText) {
    if (m_unechoed.size() == kMaxUnechoed) m_unechoed.pop_front();
    m_unechoed.push_back(strText);
}

BOOL CChatDocument::TakeOwnEcho(const char* lpszText) {
    if (lpszText == nullptr) return FALSE;
    const auto it = std::find_if(m_unechoed.begin(), m_unechoed.end(),
                                 [lpszText](const CString& sent) { return sent == lpszText; });
    if (it == m_unechoed.end()) return FALSE;
    // With A, B and C noted, an echo of B drops A and B and leaves C.
    m_unechoed.erase(m_unechoed.begin(), it + 1);
    return TRUE;
}

void CChatDocument::DeleteContents() {
    m_unechoed.clear();
    CDocument::DeleteContents();
}
