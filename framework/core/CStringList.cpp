#include "framework/core/CStringList.h"

#include <cstdint>

// A position is the element's index in the vector plus one, so that index 0 is not the null "end"
// position. RemoveHead and AddHead into a spent slot leave the other positions valid; AddHead into
// a list without a spent slot invalidates them.
namespace {
POSITION ToPosition(std::size_t index) {
    return reinterpret_cast<POSITION>(
        static_cast<std::uintptr_t>(index + 1));  // NOLINT(performance-no-int-to-ptr)
}
std::size_t ToIndex(POSITION pos) {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(pos)) - 1;
}
}  // namespace

CStringList::CStringList(int /*nBlockSize*/) {}

POSITION CStringList::AddHead(const CString& s) {
    if (m_head > 0) {
        m_items[--m_head] = s;
    } else {
        m_items.insert(m_items.begin(), s);
    }
    return ToPosition(m_head);
}

POSITION CStringList::AddTail(const CString& s) {
    m_items.push_back(s);
    return ToPosition(m_items.size() - 1);
}

POSITION CStringList::AddTail(CString&& s) {
    m_items.push_back(std::move(s));
    return ToPosition(m_items.size() - 1);
}

// Removing from an empty list gives an empty string instead of undefined behaviour.
CString CStringList::RemoveHead() {
    if (IsEmpty()) return CString();
    CString s = std::move(m_items[m_head]);
    if (++m_head == m_items.size()) RemoveAll();
    return s;
}

CString CStringList::RemoveTail() {
    if (IsEmpty()) return CString();
    CString s = std::move(m_items.back());
    m_items.pop_back();
    if (m_head == m_items.size()) RemoveAll();
    return s;
}

// Keeps the vector's room: a record's list is emptied and refilled at most once.
void CStringList::RemoveAll() {
    m_items.clear();
    m_head = 0;
}

POSITION CStringList::GetHeadPosition() const {
    return IsEmpty() ? nullptr : ToPosition(m_head);
}

CString& CStringList::GetNext(POSITION& pos) {
    const std::size_t i = ToIndex(pos);
    pos = i + 1 < m_items.size() ? ToPosition(i + 1) : nullptr;
    return m_items.at(i);
}

const CString& CStringList::GetNext(POSITION& pos) const {
    const std::size_t i = ToIndex(pos);
    pos = i + 1 < m_items.size() ? ToPosition(i + 1) : nullptr;
    return m_items.at(i);
}

CString& CStringList::GetAt(POSITION pos) {
    return m_items.at(ToIndex(pos));
}
