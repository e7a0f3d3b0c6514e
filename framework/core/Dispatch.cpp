/*
 * Runs a callable and sorts whatever it throws by type, so that nothing thrown reaches the caller.
 * What is worth telling goes to Report, which hands it to the one handler shared by the process
 * or, with none set, prints it. The handler pointer is atomic, so it can be set while calls run on
 * other threads.
 */
#include "framework/core/Dispatch.h"

#include <atomic>
#include <cstdio>
#include <exception>

#include "framework/core/Cp932.h"
#include "framework/core/Exceptions.h"

namespace {
std::atomic<AfxExceptionHandler> g_handler{nullptr};

// Without a handler (tests, or before the UI layer is up) one line goes to stderr.
void Report(const CException* pException, const char* what) {
    // Loaded once, so the pointer tested is also the one called.
    if (AfxExceptionHandler handler = g_handler.load()) {
        try {
            handler(pException);
        } catch (...) {
            std::fputs("mirelo: the exception handler itself threw; ignored\n", stderr);
        }
        return;
    }
    std::string text;
    if (pException) {
        CString message;
        if (pException->GetErrorMessage(message)) text = cp932::ToUtf8(message.view());
        if (text.empty()) text = pException->GetRuntimeClass()->m_lpszClassName;
    } else {
        text = what ? what : "unknown exception";
    }
    std::fprintf(stderr, "mirelo: exception in a message handler: %s\n", text.c_str());
}
}  // namespace

void AfxSetExceptionHandler(AfxExceptionHandler handler) {
    g_handler.store(handler);
}

void AfxGuardedDispatch(const std::function<void()>& call) {
    // Derived types come first: after CException, the CUserException clause would never be
    // reached.
    try {
        call();
    } catch (const CUserException&) {
        // The user has been told already.
    } catch (const CException& e) {
        Report(&e, nullptr);
    } catch (const std::exception& e) {
        Report(nullptr, e.what());
    } catch (...) {
        Report(nullptr, nullptr);
    }
}
