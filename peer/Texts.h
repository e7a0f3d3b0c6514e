#pragma once
// The peer's own texts, as code page 932 bytes (converted once from the UTF-8 written here).
#include <string>

namespace peer::text {

const std::string& Welcome();      // "dsp" after the greeting
const std::string& Searching();    // "dsp" once the handle is known
const std::string& Found();        // "dsp" just before "cmd"
const std::string& JoinSuffix();   // what a client's join notice ends with, after the handle
const std::string& LeaveSuffix();  // what follows the handle in a leave notice

}  // namespace peer::text
