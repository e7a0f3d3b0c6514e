#pragma once
// The one-line handle file. Reading is bounded (the first 256 bytes at most) and only regular
// files are read, through symbolic links of the user only. Saving replaces the file atomically (a
// temporary file beside it, then rename) and keeps its mode; through the user's own links, the file
// they lead to is replaced and the links stay.
#include <optional>

#include "framework/core/CString.h"

namespace handlefile {

// The first line as a text-mode read of at most 255 bytes gives it (CR LF or LF ends it, a longer
// line is cut), without its line break. Nothing when the file cannot be read or is empty.
std::optional<CString> ReadFirstLine(const char* lpszPath);

// Writes the bytes as the whole new content. FALSE when the file was left as it was.
bool Replace(const char* lpszPath, const CString& content);

}  // namespace handlefile
