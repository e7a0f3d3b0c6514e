#pragma once
// Marks the one running instance of a user: an flock held on a per-user file named after the
// application title, under $XDG_RUNTIME_DIR (else the temp folder). The kernel drops the lock
// when the process ends, however it ends, so a killed instance never blocks the next start.
#include "framework/core/CString.h"

class CSingleInstanceLock {
public:
    CSingleInstanceLock() = default;
    ~CSingleInstanceLock();  // the lock goes with the process; the descriptor is closed here
    CSingleInstanceLock(const CSingleInstanceLock&) = delete;
    CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

    enum class Result { Acquired, HeldElsewhere, Unavailable };
    // One atomic step: a second start can never slip in between "is it there" and "make it".
    // Unavailable: no lock file can be made (the caller runs unguarded rather than not at all).
    Result Acquire(const char* lpszName);
    bool IsHeld() const { return m_fd >= 0; }

    static CString LockPath(const char* lpszName);

private:
    int m_fd{-1};
};
