#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/ui/desktop/InstanceFolder.h"

CSingleInstanceLock::~CSingleInstanceLock() {
    if (m_fd >= 0) ::close(m_fd);
}

CString CSingleInstanceLock::LockPath(const char* lpszName, CString* pProblem) {
    return AfxInstancePath(lpszName, ".lock", pProblem);
}

CSingleInstanceLock::Result CSingleInstanceLock::Acquire(const char* lpszName) {
    if (m_fd >= 0) return Result::Acquired;
    m_strProblem.Empty();
    const CString path = LockPath(lpszName, &m_strProblem);
    if (path.IsEmpty()) return Result::Unavailable;
    // O_NOFOLLOW and the owner check: a name that leads elsewhere or a file of someone else is
    // never the guard, even in a folder that passed its checks.
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        m_strProblem = path + ": " + (fd < 0 ? std::strerror(errno) : "is not a file of this user");
        if (fd >= 0) ::close(fd);
        return Result::Unavailable;
    }
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Result::HeldElsewhere : Result::Unavailable;
    }
    m_fd = fd;
    return Result::Acquired;
}
