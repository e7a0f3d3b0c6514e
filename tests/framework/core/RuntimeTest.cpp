/*
 * Checks the runtime support under the framework: class records, exceptions and their messages, an
 * in-memory file, and the guarded call that keeps exceptions from escaping. The first tests use
 * small classes that differ only in which record macro they carry. The dispatch tests install a
 * recording handler, run a throwing callable through AfxGuardedDispatch and then read what was
 * recorded in a global. That handler is process-wide, so the fixture sets it before a test and
 * removes it afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/CFile.h"
#include "framework/core/Cp932.h"
#include "framework/core/Dispatch.h"
#include "framework/core/Exceptions.h"
#include "tests/support/CStringPrinter.h"

namespace {

class CBase : public CObject {
    // The DYNCREATE pair gives the class a record that can also build an object, which needs a
    // default constructor.
    DECLARE_DYNCREATE(CBase)
};
IMPLEMENT_DYNCREATE(CBase, CObject)

class CDerived : public CBase {
    // The DYNAMIC pair gives a record without a factory: IsKindOf works, but CreateObject returns
    // null.
    DECLARE_DYNAMIC(CDerived)
};
IMPLEMENT_DYNAMIC(CDerived, CBase)

class CPlain : public CObject {};  // no record of its own: reports CObject's

TEST(RuntimeClass, IsKindOfWalksTheBases) {
    const CDerived d;
    const CBase b;
    const CPlain p;
    EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(CDerived)));
    EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(CBase)));
    EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(b.IsKindOf(RUNTIME_CLASS(CDerived)));
    EXPECT_TRUE(p.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(p.IsKindOf(RUNTIME_CLASS(CBase)));
    EXPECT_EQ(RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);
    EXPECT_STREQ(d.GetRuntimeClass()->m_lpszClassName, "CDerived");
    // The chain of bases ends in null at CObject, so reaching that end must not count as a match
    // for a null argument.
    EXPECT_FALSE(RUNTIME_CLASS(CObject)->IsDerivedFrom(nullptr));
}

TEST(RuntimeClass, CreateObjectOnlyForDynCreate) {
    CObject* created = RUNTIME_CLASS(CBase)->CreateObject();
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->IsKindOf(RUNTIME_CLASS(CBase)));
    // The caller owns what CreateObject returns.
    delete created;
    EXPECT_EQ(RUNTIME_CLASS(CDerived)->CreateObject(), nullptr);
}

TEST(Exceptions, RuntimeClassesAndThrowHelpers) {
    try {
        AfxThrowArchiveException(CArchiveException::endOfFile);
    } catch (const CException& e) {
        EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CArchiveException)));
        // The cast works only if the helper threw the derived object itself, not a copy cut down
        // to the base.
        EXPECT_EQ(dynamic_cast<const CArchiveException&>(e).m_cause, CArchiveException::endOfFile);
    }
    try {
        AfxThrowFileException(CFileException::generic, ECONNRESET);
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_lOsError, ECONNRESET);
        EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CException)));
    }
    EXPECT_THROW(AfxThrowUserException(), CUserException);
}

TEST(Exceptions, Messages) {
    CString m("unchanged");
    // Exceptions without a text return false and leave the caller's string alone.
    EXPECT_FALSE(CUserException().GetErrorMessage(m));
    EXPECT_FALSE(CException().GetErrorMessage(m));
    EXPECT_EQ(m, "unchanged");

    ASSERT_TRUE(CArchiveException(CArchiveException::endOfFile).GetErrorMessage(m));
    // No file name was given, so its place is empty and the message starts with the space that
    // follows it.
    EXPECT_EQ(cp932::ToUtf8(m.view()), " のﾌｧｲﾙの終わりです。");
    // A "%2" inside the file name must come out as it is, not be taken for a placeholder.
    ASSERT_TRUE(CArchiveException(CArchiveException::endOfFile, CString("%2.txt")).GetErrorMessage(m));
    EXPECT_EQ(cp932::ToUtf8(m.view()), "%2.txt のﾌｧｲﾙの終わりです。");
    EXPECT_FALSE(CArchiveException(99).GetErrorMessage(m));

    // Without a file name the message speaks of the socket, and a known system error adds its own
    // text in brackets. An unknown one, such as 12345 below, still shows its number.
    ASSERT_TRUE(CFileException(CFileException::generic, ECONNRESET).GetErrorMessage(m));
    EXPECT_EQ(cp932::ToUtf8(m.view()), "ｿｹｯﾄ のｱｸｾｽ中に不明なｴﾗｰが発生しました。（接続がﾘｾｯﾄされました）");
    CFileException named(CFileException::generic);
    named.m_strFileName = CString("mirelo.ini");
    ASSERT_TRUE(named.GetErrorMessage(m));
    EXPECT_EQ(cp932::ToUtf8(m.view()), "mirelo.ini のｱｸｾｽ中に不明なｴﾗｰが発生しました。");
    ASSERT_TRUE(CFileException(CFileException::generic, 12345).GetErrorMessage(m));
    EXPECT_NE(cp932::ToUtf8(m.view()).find("12345"), std::string::npos);
}

TEST(CMemFile, ReadsWhatIsThereAndAppendsWrites) {
    CMemFile f(std::string("abc"));
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "ab");
    EXPECT_EQ(f.Read(buf, 8), 1u);
    EXPECT_EQ(buf[0], 'c');
    EXPECT_EQ(f.Read(buf, 8), 0u);
    // Writes go to the end while reads continue from their own position: three bytes were read
    // already, so the next read gets exactly these three, NUL included.
    f.Write("de\0", 3);
    EXPECT_EQ(f.Read(buf, 8), 3u);
    EXPECT_EQ(f.bytes(), std::string("abcde\0", 6));
    f.rewind();
    // A read of zero bytes must not move the position; the next read still gets the first byte.
    EXPECT_EQ(f.Read(buf, 0), 0u);
    EXPECT_EQ(f.Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 'a');
    f.clear();
    EXPECT_EQ(f.Read(buf, 8), 0u);
}

// Records what the handler was given.
struct Seen {
    int calls{0};
    bool null{false};
    std::string className;
};
// Global because the handler is a plain function pointer and cannot carry state of its own.
Seen g_seen;

void RecordingHandler(const CException* e) {
    ++g_seen.calls;
    g_seen.null = e == nullptr;
    // The name is copied into a string because the exception does not outlive its handling.
    g_seen.className = e ? e->GetRuntimeClass()->m_lpszClassName : "";
}

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the record so that counts from an earlier test do not add up.
        g_seen = Seen{};
        AfxSetExceptionHandler(&RecordingHandler);
    }
    void TearDown() override { AfxSetExceptionHandler(nullptr); }
};

TEST_F(Dispatch, RunsTheCall) {
    int ran = 0;
    AfxGuardedDispatch([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(Dispatch, DropsUserExceptions) {
    // A user exception is a silent cancel: it ends the call and the handler never hears of it.
    AfxGuardedDispatch([] { AfxThrowUserException(); });
    EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(Dispatch, GivesFrameworkExceptionsToTheHandler) {
    AfxGuardedDispatch([] { AfxThrowArchiveException(CArchiveException::endOfFile); });
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.className, "CArchiveException");
    AfxGuardedDispatch([] { AfxThrowFileException(CFileException::generic, EPIPE); });
    EXPECT_EQ(g_seen.calls, 2);
    EXPECT_EQ(g_seen.className, "CFileException");
}

TEST_F(Dispatch, OtherExceptionsReachTheHandlerAsNull) {
    AfxGuardedDispatch([] { throw std::runtime_error("boom"); });
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_TRUE(g_seen.null);
    // An int has no common base with the other exceptions, so only a catch-all can stop it.
    AfxGuardedDispatch([] { throw 42; });
    EXPECT_EQ(g_seen.calls, 2);
    EXPECT_TRUE(g_seen.null);
}

TEST_F(Dispatch, AThrowingHandlerIsContained) {
    AfxSetExceptionHandler([](const CException*) { throw std::runtime_error("handler"); });
    EXPECT_NO_THROW(AfxGuardedDispatch([] { throw std::runtime_error("boom"); }));
}

TEST_F(Dispatch, WithoutAHandlerOneLineGoesToStderr) {
    // Takes out the handler that SetUp installed.
    AfxSetExceptionHandler(nullptr);
    ::testing::internal::CaptureStderr();
    AfxGuardedDispatch([] { AfxThrowArchiveException(CArchiveException::endOfFile); });
    AfxGuardedDispatch([] { AfxThrowUserException(); });
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Two calls throw but only one line may appear, since the user exception is dropped here too.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Messages are held in code page 932, so finding this UTF-8 text shows that they are converted
    // before printing.
    EXPECT_NE(err.find("のﾌｧｲﾙの終わりです。"), std::string::npos) << err;
}

}  // namespace
