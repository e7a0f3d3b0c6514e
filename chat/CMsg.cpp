#include "chat/CMsg.h"

#include <algorithm>
#include <cstddef>

#include "framework/core/CArchive.h"
#include "framework/core/Exceptions.h"

IMPLEMENT_DYNAMIC(CMsg, CObject)

CMsg::CMsg() = default;

void CMsg::Reset() {
    m_strBody.Empty();
    m_bClosing = FALSE;
    m_lines.RemoveAll();
}

// On the wire: close flag (low 16 bits), body, count, entries head first.
void CMsg::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<WORD>(m_bClosing & 0xFFFF);
        ar << m_strBody;
        ar.WriteCount(static_cast<DWORD>(m_lines.GetCount()));
        for (POSITION pos = m_lines.GetHeadPosition(); pos != nullptr;) ar << m_lines.GetNext(pos);
        return;
    }
    const CArchive::Record record(ar);
    WORD wClosing{};
    ar >> wClosing;
    m_bClosing = wClosing;
    // The body and every entry draw on one budget of wire::kMaxRecordBytes, and each entry costs
    // wire::kEntryCost of it besides its text, so one record holds a bounded amount of memory
    // however its texts and entries are shaped.
    DWORD budget = wire::kMaxRecordBytes;
    budget -= ar.ReadString(m_strBody, budget);
    const DWORD n = ar.ReadCount(budget / wire::kEntryCost);
    budget -= n * wire::kEntryCost;
    // Every entry takes at least a byte, so what is buffered bounds what is reserved: a typical
    // record's list is allocated once, and a declared count alone allocates little.
    m_lines.Reserve(std::min<std::size_t>(n, ar.GetUnreadCount()));
    for (DWORD i = 0; i < n; ++i) {
        m_lines.AddTail(CString());
        // An entry ends at its first zero byte; the rest is consumed all the same.
        budget -= ar.ReadString(m_lines.GetTail(), budget, true);
    }
}

BOOL AfxStoreRecord(CMsg& msg, CArchive& ar) {
    try {
        const CArchive::Record record(ar);
        msg.Serialize(ar);
        ar.Flush();
        return TRUE;
    } catch (const CFileException&) {
        ar.Abort();
        return FALSE;
    }
}
