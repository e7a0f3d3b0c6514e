/*
 * Throws one exception of each kind through AfxGuardedDispatch with the UI handler installed, and
 * checks whether a message box appears, with which text and icon. ScriptedBoxes records the boxes,
 * and expected texts come from the exception classes or the string table.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>

#include "framework/core/Dispatch.h"
#include "framework/core/Exceptions.h"
#include "framework/core/StringTable.h"
#include "framework/ui/app/ExceptionHandler.h"
#include "tests/support/CStringPrinter.h"
#include "tests/support/Cp932Text.h"
#include "tests/support/ScriptedBoxes.h"

namespace {

CString Loaded(UINT id) {
    CString s;
    AfxLoadString(id, s);
    return s;
}

TEST(UiExceptionHandler, ShowsOwnMessageElseInternalErrorWithStopIconAndGoesOn) {
    AfxInstallUiExceptionHandler();
    CString fileMessage;
    CFileException(CFileException::generic, ECONNRESET).GetErrorMessage(fileMessage);
    CString endOfFile;
    // The string has a place for a file name; filled with an empty one, the text starts with a
    // space, as the last check shows.
    AfxFormatString1(endOfFile, 61875, "");

    struct Case {
        const char* name;
        std::function<void()> raise;
        bool box;
        CString text;
    };
    // A user exception stays silent; whatever carries no message of its own falls back to string
    // 61704.
    const Case cases[] = {
        {"user exception", [] { AfxThrowUserException(); }, false, {}},
        {"file exception", [] { AfxThrowFileException(CFileException::generic, ECONNRESET); }, true,
         fileMessage},
        {"end of stream", [] { AfxThrowArchiveException(CArchiveException::endOfFile); }, true, endOfFile},
        {"exception without text", [] { throw CException(); }, true, Loaded(61704)},
        {"standard exception", [] { throw std::runtime_error("x"); }, true, Loaded(61704)},
        {"anything else", [] { throw 42; }, true, Loaded(61704)},
    };
    for (const Case& c : cases) {
        ScriptedBoxes boxes;
        bool after = false;
        AfxGuardedDispatch(c.raise);
        // A second dispatch shows that the first returned normally and that later work still runs.
        AfxGuardedDispatch([&after] { after = true; });
        EXPECT_TRUE(after) << c.name;
        ASSERT_EQ(boxes.count(), c.box ? 1u : 0u) << c.name;
        if (!c.box) continue;
        EXPECT_EQ(boxes.at(0).request.text, c.text) << c.name;
        EXPECT_EQ(boxes.at(0).request.type, MB_ICONSTOP) << c.name;
    }
    // The loop compares texts from a common source, so the wording itself is pinned once here.
    EXPECT_EQ(Utf8(endOfFile), " のﾌｧｲﾙの終わりです。");
}

}  // namespace
