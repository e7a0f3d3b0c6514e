#pragma once
// Test texts are written in UTF-8; the program speaks code page 932.
#include <string>

#include "framework/core/CString.h"
#include "framework/core/Cp932.h"

inline std::string SjisBytes(const char* utf8) {
    return cp932::FromUtf8(utf8);
}
inline CString Sjis(const char* utf8) {
    return CString(SjisBytes(utf8));
}
inline std::string Utf8(const CString& s) {
    return cp932::ToUtf8(s.view());
}
