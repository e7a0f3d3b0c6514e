// Arbitrary contents of the handle file, read as the search dialog reads it at start: what comes
// back is the file's first line (without its line break), at most 255 bytes of it, and never
// anything that is not in the file. Every handle that can be typed (no line break, at most 255
// bytes) survives a save and the next read unchanged.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "search/HandleFile.h"

namespace {

constexpr std::size_t kMaxLine = 255;

std::string g_path;
std::string g_dir;

void WriteFile(std::string_view bytes) {
    std::FILE* f = std::fopen(g_path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    FUZZ_CHECK(std::fclose(f) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory where there is such a file system: every save syncs the file to its disk.
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = std::string(base) + "/fuzz-handle-XXXXXX";
    FUZZ_CHECK(mkdtemp(dir.data()) != nullptr);
    g_path = dir + "/mirelo.ini";
    g_dir = dir;
    std::atexit([] {
        ::unlink(g_path.c_str());
        ::rmdir(g_dir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    WriteFile(bytes);
    const std::optional<CString> line = handlefile::ReadFirstLine(g_path.c_str());
    if (size == 0) FUZZ_CHECK(!line);
    if (line) {
        const std::string& got = line->str();
        FUZZ_CHECK(got.size() <= kMaxLine);
        FUZZ_CHECK(got.find_first_of(std::string_view("\n\0", 2)) == std::string::npos);
        // The line is the start of the file, and it ends only where the file, a line break, a
        // NUL (the end of a string read from a text file) or the length limit ends it.
        FUZZ_CHECK(bytes.substr(0, got.size()) == got);
        if (got.size() < kMaxLine && got.size() < size) {
            const std::string_view rest = bytes.substr(got.size());
            FUZZ_CHECK(rest[0] == '\n' || rest[0] == '\0' || rest.starts_with("\r\n"));
        }
    }

    // What a user could have typed (the first line; CR, LF and NUL taken out) comes back as saved.
    std::string handle(bytes.substr(0, std::min(bytes.size(), kMaxLine)));
    std::erase_if(handle, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    FUZZ_CHECK(handlefile::Replace(g_path.c_str(), CString(handle + "\r\n")));
    const std::optional<CString> back = handlefile::ReadFirstLine(g_path.c_str());
    if (handle.empty()) {
        FUZZ_CHECK(!back || back->IsEmpty());
    } else {
        FUZZ_CHECK(back && back->str() == handle);
    }
    return 0;
}
