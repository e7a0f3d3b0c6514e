#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "framework/ui/InstanceChannel.h"

CSingleInstanceLock::~CSingleInstanceLock() {
    if (m_fd >= 0) ::close(m_fd);
}

CString CSingleInstanceLock::LockPath(const char* lpszName) {
    return AfxInstancePath(lpszName, ".lock");
}

CSingleInstanceLock::Result CSingleInstanceLock::Acquire(const char* lpszName) {
    if (m_fd >= 0) return Result::Acquired;
    const CString path = LockPath(lpszName);
    // O_NOFOLLOW: in a shared temp folder the name must not lead somewhere else.
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Result::Unavailable;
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
