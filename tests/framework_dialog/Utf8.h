#pragma once
#include <string>

#include "framework/core/CString.h"
#include "framework/core/Cp932.h"

// Test texts are written in UTF-8; the framework speaks code page 932.
inline CString Sjis(const char* utf8) {
    return CString(cp932::FromUtf8(utf8));
}
inline std::string Utf8(const CString& s) {
    return cp932::ToUtf8(s.view());
}
