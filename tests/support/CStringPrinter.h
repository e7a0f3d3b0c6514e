#pragma once
// Teaches GoogleTest to print CString as its bytes in hex and, where printable, as text.
#include <ostream>

#include "framework/core/CString.h"

inline void PrintTo(const CString& s, std::ostream* os) {
    static const char* hex = "0123456789ABCDEF";
    *os << "CString(" << s.GetLength() << " bytes:";
    for (char ch : s.str()) {
        const auto c = static_cast<unsigned char>(ch);
        *os << ' ' << hex[c >> 4] << hex[c & 15];
    }
    *os << " \"";
    for (char ch : s.str()) *os << ((ch >= 0x20 && ch < 0x7F) ? ch : '.');
    *os << "\")";
}
