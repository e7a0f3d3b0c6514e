#include <sys/stat.h>

#include "SearchFixture.h"
#include "search/HandleFile.h"

namespace {

TEST(HandleFileLoad, Table) {
    struct Case {
        const char* name;
        std::function<void()> make;  // in the working directory
        const char* expected;        // the handle afterwards; it was "prev"
    };
    const std::string a49(49, 'a');
    const Case cases[] = {
        {"no file", [] {}, "prev"},
        {"handle and CR LF", [] { WriteFile("mirelo.ini", "hana\r\n"); }, "hana"},
        {"handle without a line break", [] { WriteFile("mirelo.ini", "hana"); }, "hana"},
        {"empty first line", [] { WriteFile("mirelo.ini", "\r\nnext\r\n"); }, ""},
        {"empty file", [] { WriteFile("mirelo.ini", ""); }, "prev"},
        {"LF only, later lines ignored", [] { WriteFile("mirelo.ini", "one\ntwo\r\n"); }, "one"},
        {"a lone CR belongs to the line", [] { WriteFile("mirelo.ini", "a\rb\r\n"); }, "a\rb"},
        {"over 50 bytes: cut to 50", [] { WriteFile("mirelo.ini", std::string(60, 'a') + "\r\n"); },
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"cut never splits a double-byte character",
         [a49] { WriteFile("mirelo.ini", a49 + SjisBytes("あ") + "\r\n"); },
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaa"},
        {"10 MiB on one line", [] { WriteFile("mirelo.ini", std::string(10 * 1024 * 1024, 'b')); },
         "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
        {"a directory", [] { std::filesystem::create_directory("mirelo.ini"); }, "prev"},
        {"a FIFO does not block", [] { ::mkfifo("mirelo.ini", 0600); }, "prev"},
        {"stops at a NUL byte", [] { WriteFile("mirelo.ini", std::string("ab\0cd\r\n", 7)); }, "ab"},
    };
    for (const Case& c : cases) {
        WorkingDirectory cwd;
        c.make();
        CPartnerSearchDlg dialog;
        dialog.m_strHandleName = "prev";
        dialog.LoadHandleName();
        EXPECT_EQ(dialog.m_strHandleName, c.expected) << c.name;
    }
    {
        // Bytes that are no code page 932 text are kept as they are; nothing breaks.
        WorkingDirectory cwd;
        WriteFile("mirelo.ini", std::string("\x81\x20\xFF\xA0z\r\n", 7));
        CPartnerSearchDlg dialog;
        dialog.LoadHandleName();
        EXPECT_EQ(dialog.m_strHandleName, CString(std::string("\x81\x20\xFF\xA0z", 5)));
    }
}

TEST(HandleFileSave, ReplacesTheFileWholeOrLeavesItAlone) {
    struct Case {
        const char* name;
        std::function<void()> make;
        bool saved;
    };
    const Case cases[] = {
        {"no file yet", [] {}, true},
        {"an older, longer handle", [] { WriteFile("mirelo.ini", "a much longer old handle\r\n"); }, true},
        {"a directory in its place", [] { std::filesystem::create_directory("mirelo.ini"); }, false},
    };
    for (const Case& c : cases) {
        WorkingDirectory cwd;
        c.make();
        CPartnerSearchDlg dialog;
        dialog.m_strHandleName = Sjis("はなこ");
        dialog.SaveHandleName();
        if (c.saved) {
            EXPECT_EQ(ReadFile("mirelo.ini"), SjisBytes("はなこ") + "\r\n") << c.name;
            struct stat st {};
            ASSERT_EQ(::stat("mirelo.ini", &st), 0);
            const mode_t mask = ::umask(0);
            ::umask(mask);
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << c.name << ": not the mode of a plain new file";
        } else {
            EXPECT_TRUE(std::filesystem::is_directory("mirelo.ini")) << c.name;
        }
        // No temporary file is left beside it.
        std::size_t entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(cwd.path())) {
            static_cast<void>(e);
            ++entries;
        }
        EXPECT_EQ(entries, 1u) << c.name;
    }
}

}  // namespace
