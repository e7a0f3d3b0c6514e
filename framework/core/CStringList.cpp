#include "framework/core/CStringList.h"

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
