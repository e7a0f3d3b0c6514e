#pragma once
#include <cstddef>
#include <vector>

#include "framework/core/CObject.h"
#include "framework/core/CString.h"

// Opaque iterator position of a list; null means "past the end".
using POSITION = struct PositionTag*;

// A list kept in one vector: an empty list allocates nothing and a list whose size is known
// ahead (Reserve) allocates once. The head is taken by moving a start index, so draining the
// list from the head costs no shifting.
class CStringList : public CObject {
public:
    explicit CStringList(int nBlockSize = 10);

    int GetCount() const { return static_cast<int>(m_items.size() - m_head); }
    int GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_items.size() == m_head; }

    CString& GetHead() { return m_items[m_head]; }
    const CString& GetHead() const { return m_items[m_head]; }
    CString& GetTail() { return m_items.back(); }
    const CString& GetTail() const { return m_items.back(); }

    // Room for n more entries at the tail, so that adding them allocates nothing for the list.
    void Reserve(std::size_t n) { m_items.reserve(m_items.size() + n); }

    POSITION AddHead(const CString& s);
    POSITION AddTail(const CString& s);
    POSITION AddTail(CString&& s);
    CString RemoveHead();
    CString RemoveTail();
    void RemoveAll();

    POSITION GetHeadPosition() const;
    CString& GetNext(POSITION& pos);
    const CString& GetNext(POSITION& pos) const;
    CString& GetAt(POSITION pos);

private:
    std::vector<CString> m_items;  // the list is [m_head, end); the slots before it are spent
    std::size_t m_head{0};
};
