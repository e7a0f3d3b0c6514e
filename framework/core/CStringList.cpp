#include "framework/core/CStringList.h"

#include <cstdint>

// A position is the element's index plus one, so that index 0 is not the null "end" position.
// Positions are invalidated by AddHead and RemoveHead, as indices are.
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
    m_items.push_front(s);
    return ToPosition(0);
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
    if (m_items.empty()) return CString();
    CString s = std::move(m_items.front());
    m_items.pop_front();
    return s;
}

CString CStringList::RemoveTail() {
    if (m_items.empty()) return CString();
    CString s = std::move(m_items.back());
    m_items.pop_back();
    return s;
}

POSITION CStringList::GetHeadPosition() const {
    return m_items.empty() ? nullptr : ToPosition(0);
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
