#pragma once
#include <deque>

#include "framework/core/CObject.h"
#include "framework/core/CString.h"

// Opaque iterator position of a list; null means "past the end".
using POSITION = struct PositionTag*;

class CStringList : public CObject {
public:
    explicit CStringList(int nBlockSize = 10);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_items.empty(); }

    CString& GetHead() { return m_items.front(); }
    const CString& GetHead() const { return m_items.front(); }
    CString& GetTail() { return m_items.back(); }
    const CString& GetTail() const { return m_items.back(); }

    POSITION AddHead(const CString& s);
    POSITION AddTail(const CString& s);
    POSITION AddTail(CString&& s);
    CString RemoveHead();
    CString RemoveTail();
    void RemoveAll() { m_items.clear(); }

    POSITION GetHeadPosition() const;
    CString& GetNext(POSITION& pos);
    const CString& GetNext(POSITION& pos) const;
    CString& GetAt(POSITION pos);

private:
    std::deque<CString> m_items;
};
