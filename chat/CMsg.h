#pragma once
// The message record, the only thing that travels on either link.
//   close flag (2 bytes LE) | body (string) | count | entries (strings)
#include "framework/core/CObject.h"
#include "framework/core/CString.h"
#include "framework/core/CStringList.h"

class CMsg : public CObject {
    DECLARE_DYNAMIC(CMsg)
public:
    CMsg();
    ~CMsg() override = default;
    void Reset();
    void Serialize(CArchive& ar) override;

    CString m_strBody;
    BOOL m_bClosing{FALSE};
    CStringList m_lines{10};
};

// Writes msg into a storing archive and flushes it, so the record leaves at once. On a stream
// failure the archive is aborted, so that the half-written record never goes out, and FALSE is
// returned; the caller decides what becomes of the archive.
BOOL AfxStoreRecord(CMsg& msg, CArchive& ar);
