#pragma once
// Conversions between CMsg and the codec's plain record, so that both are checked against the same
// table, and one-call helpers for writing and reading a CMsg through an archive.
#include <string>

#include "chat/CMsg.h"
#include "chat/RecordCodec.h"
#include "framework/core/CArchive.h"
#include "framework/core/CFile.h"

inline record::Record ToRecord(const CMsg& m) {
    record::Record r;
    r.closing = m.m_bClosing != FALSE;
    r.body = m.m_strBody.str();
    for (POSITION pos = m.m_lines.GetHeadPosition(); pos != nullptr;)
        r.lines.push_back(m.m_lines.GetNext(pos).str());
    return r;
}

inline void FromRecord(const record::Record& r, CMsg& m) {
    m.m_bClosing = r.closing ? TRUE : FALSE;
    m.m_strBody = CString(r.body);
    for (const std::string& line : r.lines) m.m_lines.AddTail(CString(line));
}

// The bytes a storing archive sends for r, flushed as the links do after each record.
inline std::string Written(const record::Record& r) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CMsg m;
        FromRecord(r, m);
        m.Serialize(ar);
        ar.Flush();
    }
    return file.bytes();
}
