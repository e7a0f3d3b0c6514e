#include "chat/CMsg.h"

#include <string>

#include "framework/core/Exceptions.h"
#include "net/CArchive.h"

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
    WORD wClosing{};
    ar >> wClosing;
    m_bClosing = wClosing;
    // The body and every entry draw on one budget of wire::kMaxRecordTextBytes, so one record
    // holds at most 16 MiB of text however many entries it declares.
    DWORD budget = wire::kMaxRecordTextBytes;
    budget -= ar.ReadString(m_strBody, budget);
    for (DWORD n = ar.ReadCount(); n > 0; --n) {
        CString line;
        budget -= ar.ReadString(line, budget);
        // An entry ends at its first zero byte; the rest was consumed all the same.
        if (const auto zero = line.str().find('\0'); zero != std::string::npos) {
            line.str().resize(zero);
            line.str().shrink_to_fit();
        }
        m_lines.AddTail(std::move(line));
    }
}

BOOL AfxStoreRecord(CMsg& msg, CArchive& ar) {
    try {
        msg.Serialize(ar);
        ar.Flush();
        return TRUE;
    } catch (const CFileException&) {
        ar.Abort();
        return FALSE;
    }
}
