#pragma once
// Marks the one running instance of a user on a desktop: an flock held on a file named after the
// application title and the desktop, in the user's private instance folder. The kernel drops the
// lock when the process ends, however it ends, so a killed instance never blocks the next start.
#include "framework/core/CString.h"

class CSingleInstanceLock {
public:
    CSingleInstanceLock() = default;
    ~CSingleInstanceLock();  // the lock goes with the process; the descriptor is closed here
    CSingleInstanceLock(const CSingleInstanceLock&) = delete;
    CSingleInstanceLock& operator=(const CSingleInstanceLock&) = delete;

    enum class Result { Acquired, HeldElsewhere, Unavailable };
    // One atomic step: a second start can never slip in between "is it there" and "make it".
    // Unavailable: no lock file can be made safely (the caller runs unguarded rather than not at
    // all); Problem() then says why, in one line.
    Result Acquire(const char* lpszName);
    bool IsHeld() const { return m_fd >= 0; }
    const CString& Problem() const { return m_strProblem; }

    // Empty when there is no private folder for it.
    static CString LockPath(const char* lpszName, CString* pProblem = nullptr);

private:
    int m_fd{-1};
    CString m_strProblem;
};
