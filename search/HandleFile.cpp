#include "search/HandleFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace handlefile {
namespace {

constexpr std::size_t kMaxLineBytes = 255;
// A CR LF pair shrinks to one byte, so 255 line bytes never need more than 256 file bytes.
constexpr std::size_t kReadBytes = kMaxLineBytes + 1;

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the directory refuses a new file but the old one may be written, write it in place, as a
// plain text-file save would.
bool OverwriteInPlace(const char* lpszPath, const std::string& bytes) {
    Fd fd(::open(lpszPath, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return WriteAll(fd.get(), bytes) && ::close(fd.release()) == 0;
}

}  // namespace

std::optional<CString> ReadFirstLine(const char* lpszPath) {
    // Non-blocking open: a FIFO put in its place must not hang the dialog.
    Fd fd(::open(lpszPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;

    char raw[kReadBytes];
    std::size_t got = 0;
    while (got < sizeof raw) {
        const ssize_t n = ::read(fd.get(), raw + got, sizeof raw - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got == 0) return std::nullopt;

    std::string line;
    for (std::size_t i = 0; i < got && line.size() < kMaxLineBytes; ++i) {
        const char c = raw[i];
        if (c == '\n') break;
        if (c == '\r' && i + 1 < got && raw[i + 1] == '\n') break;
        // A string read from a text file ends at its first NUL byte.
        if (c == '\0') break;
        line += c;
    }
    return CString(std::move(line));
}

bool Replace(const char* lpszPath, const CString& content) {
    const std::string path(lpszPath);
    // An existing file we may not write stays as it is, whatever the directory allows.
    if (::access(lpszPath, F_OK) == 0 && ::access(lpszPath, W_OK) != 0) return false;
    struct stat old {};
    if (::stat(lpszPath, &old) == 0 && !S_ISREG(old.st_mode)) return false;

    const std::string stem =
        DirectoryOf(path) + "." + BaseNameOf(path) + "." + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = stem + std::to_string(attempt);
        Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return OverwriteInPlace(lpszPath, content.str());
        }
        const bool written = WriteAll(fd.get(), content.str()) && ::fsync(fd.get()) == 0;
        const bool closed = ::close(fd.release()) == 0;
        if (written && closed && ::rename(temp.c_str(), lpszPath) == 0) return true;
        ::unlink(temp.c_str());
        return false;
    }
    return false;
}

}  // namespace handlefile
