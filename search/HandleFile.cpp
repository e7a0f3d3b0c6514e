#include "search/HandleFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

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

// A link is followed only when it is the user's own: in a shared folder another user's planted
// link would make one of the user's private files the handle, sent to the server and the partner.
// Nothing when the path leads through a link of someone else, or round and round.
std::optional<std::string> OwnPath(const char* lpszPath) {
    constexpr int kMaxLinks = 8;
    std::string path(lpszPath);
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (st.st_uid != ::getuid()) return std::nullopt;
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return std::nullopt;
        const std::string to(target, static_cast<std::size_t>(n));
        if (to[0] == '/') {
            path = to;
        } else {
            std::string joined = DirectoryOf(path);
            joined += to;
            path = std::move(joined);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<CString> ReadFirstLine(const char* lpszPath) {
    const std::optional<std::string> path = OwnPath(lpszPath);
    if (!path) return std::nullopt;
    // O_NOFOLLOW: a link put there since it was looked at is not followed. Non-blocking: a FIFO put
    // in its place must not hang the dialog.
    Fd fd(::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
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
    // The new file takes the old one's mode (a user who closed it to others keeps it closed); what
    // another user's link leads to is not looked at, and the new file gets the plain default.
    const std::optional<std::string> own = OwnPath(lpszPath);
    // The user's own link (dotfiles kept elsewhere) stays: what it leads to is replaced, in its
    // own folder so that the rename stays on one file system. Another user's link is replaced by
    // a file of the user's.
    const std::string path = own ? *own : std::string(lpszPath);
    // An existing file we may not write stays as it is, whatever the directory allows.
    if (own && ::access(own->c_str(), F_OK) == 0 && ::access(own->c_str(), W_OK) != 0) return false;
    struct stat old {};
    const bool exists = own && ::stat(own->c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return false;

    const std::string stem =
        DirectoryOf(path) + "." + BaseNameOf(path) + "." + std::to_string(::getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temp = stem + std::to_string(attempt);
        Fd fd(
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, exists ? 0600 : 0666));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return OverwriteInPlace(path.c_str(), content.str());
        }
        // Before a byte is written: the content is never open wider than the old file was.
        if (exists && ::fchmod(fd.get(), old.st_mode & 07777) != 0) {
            ::unlink(temp.c_str());
            return false;
        }
        const bool written = WriteAll(fd.get(), content.str()) && ::fsync(fd.get()) == 0;
        const bool closed = ::close(fd.release()) == 0;
        if (written && closed && ::rename(temp.c_str(), path.c_str()) == 0) return true;
        ::unlink(temp.c_str());
        return false;
    }
    return false;
}

}  // namespace handlefile
