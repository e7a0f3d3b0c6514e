#pragma once
#include <cstddef>
#include <cstdint>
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
    POSITION AddTail(CString&& s) {
        m_items.push_back(std::move(s));
        return ToPosition(m_items.size() - 1);
    }
    CString RemoveHead();
    CString RemoveTail();
    void RemoveAll();

    // Inline: a record's writer walks its list with these.
    POSITION GetHeadPosition() const { return IsEmpty() ? nullptr : ToPosition(m_head); }
    CString& GetNext(POSITION& pos) { return m_items.at(Advance(pos)); }
    const CString& GetNext(POSITION& pos) const { return m_items.at(Advance(pos)); }
    CString& GetAt(POSITION pos) { return m_items.at(ToIndex(pos)); }

private:
    // A position is the element's index in the vector plus one, so that index 0 is not the null
    // "end" position. RemoveHead and AddHead into a spent slot leave the other positions valid;
    // AddHead into a list without a spent slot invalidates them.
    static POSITION ToPosition(std::size_t index) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr)
        return reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(index + 1));
    }
    static std::size_t ToIndex(POSITION pos) {
        return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(pos)) - 1;
    }
    // The index at pos; pos moves on to the next element, or null past the tail.
    std::size_t Advance(POSITION& pos) const {
        const std::size_t i = ToIndex(pos);
        pos = i + 1 < m_items.size() ? ToPosition(i + 1) : nullptr;
        return i;
    }

    std::vector<CString> m_items;  // the list is [m_head, end); the slots before it are spent
    std::size_t m_head{0};
};
