#include "framework/ui/desktop/InstanceFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Long display names (an absolute Wayland socket path) would not fit a socket address.
constexpr std::size_t kMaxDesktopChars = 40;

std::string Sanitized(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-';
        out += plain ? c : '_';
    }
    if (out.size() <= kMaxDesktopChars) return out;
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a keeps distinct long names apart
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char tail[17];
    std::snprintf(tail, sizeof tail, "%016llx", static_cast<unsigned long long>(hash));
    return out.substr(0, kMaxDesktopChars - 17) + "-" + tail;
}

// host:number.screen, where an empty host and "unix" are the same local display.
std::string X11Desktop(std::string display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return display;
    std::string host = display.substr(0, colon);
    std::string number = display.substr(colon + 1);
    if (const std::size_t dot = number.find('.'); dot != std::string::npos) number.resize(dot);
    if (host == "unix") host.clear();
    return host + ":" + number;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

CString Refusal(const std::string& folder, const char* why) {
    return CString(folder + ": " + why);
}

// The folder is usable only when it is a real directory (not a link), ours, and closed to others.
bool IsPrivate(const std::string& folder, bool followLink, CString* pProblem) {
    struct stat st {};
    const int rc = followLink ? ::stat(folder.c_str(), &st) : ::lstat(folder.c_str(), &st);
    if (rc != 0) {
        *pProblem = Refusal(folder, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *pProblem = Refusal(folder, S_ISLNK(st.st_mode) ? "is a symbolic link" : "is not a directory");
        return false;
    }
    if (st.st_uid != ::getuid()) {
        *pProblem = Refusal(folder, ("belongs to user " + std::to_string(st.st_uid)).c_str());
        return false;
    }
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[64];
        std::snprintf(mode, sizeof mode, "is open to other users (mode %03o)", st.st_mode & 0777u);
        *pProblem = Refusal(folder, mode);
        return false;
    }
    return true;
}

}  // namespace

CString AfxInstanceFolder(const char* lpszName, CString* pProblem) {
    CString ignored;
    if (pProblem == nullptr) pProblem = &ignored;
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (!runtime.empty()) {
        if (runtime[0] != '/') {
            *pProblem = Refusal(runtime, "XDG_RUNTIME_DIR is not an absolute path");
            return CString();
        }
        // The session made it; a link to the real one is the user's own doing.
        return IsPrivate(runtime, true, pProblem) ? CString(runtime) : CString();
    }
    std::string name = lpszName != nullptr ? lpszName : "";
    name = Sanitized(name);
    const std::string folder =
        QDir::tempPath().toLocal8Bit().toStdString() + "/" + name + "-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // mkdir's mode went through the umask; the folder must be exactly ours and usable.
        ::chmod(folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        *pProblem = Refusal(folder, std::strerror(errno));
        return CString();
    }
    // In a shared temp folder someone else may have made the name first: never trust it unseen.
    return IsPrivate(folder, false, pProblem) ? CString(folder) : CString();
}

CString AfxDesktopName() {
    if (const std::string wayland = Env("WAYLAND_DISPLAY"); !wayland.empty())
        return CString("wl-" + Sanitized(wayland));
    if (const std::string x11 = Env("DISPLAY"); !x11.empty())
        return CString("x11-" + Sanitized(X11Desktop(x11)));
    return CString("none");
}

CString AfxInstancePath(const char* lpszName, const char* lpszSuffix, CString* pProblem) {
    const CString folder = AfxInstanceFolder(lpszName, pProblem);
    if (folder.IsEmpty()) return CString();
    std::string name = lpszName != nullptr ? lpszName : "";
    return folder + "/" + CString(Sanitized(name)) + "-" + AfxDesktopName() + lpszSuffix;
}
