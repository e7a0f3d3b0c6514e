#pragma once
// Teaches GoogleTest to print CString as its bytes in hex and, where printable, as text.
#include <ostream>

#include "framework/core/CString.h"

inline void PrintTo(const CString& s, std::ostream* os) {
    static const char* hex = "0123456789ABCDEF";
    *os << "CString(" << s.GetLength() << " bytes:";
    for (unsigned char c : s.str()) *os << ' ' << hex[c >> 4] << hex[c & 15];
    *os << " \"";
    for (unsigned char c : s.str()) *os << static_cast<char>((c >= 0x20 && c < 0x7F) ? c : '.');
    *os << "\")";
}
