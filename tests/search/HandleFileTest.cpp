/*
 * Checks how the search dialog reads its handle from the first line of mirelo.ini in the working
 * directory and writes it back as one line ending in CR LF. Each case enters a temporary directory
 * first, because the file names are relative, then lays out files or links, and only then runs the
 * load or save of a new dialog. Loads are judged by the handle left in the dialog, saves by the
 * content, mode and neighbours of the file. Who owns a symbolic link decides whether it is
 * followed, and the cases that need a link of another user run only as root.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "SearchFixture.h"
#include "search/HandleFile.h"

namespace {

// The handle a dialog holds after loading, in a fresh working directory prepared by make; it held
// "prev" before.
CString HandleLoadedAfter(const std::function<void()>& make) {
    TempWorkingDir cwd{"mirelo-search"};
    make();
    CPartnerSearchDlg dialog;
    // The marker tells "nothing was loaded" from "an empty handle was loaded": an empty file
    // leaves "prev", while a file starting with CR LF gives "".
    dialog.m_strHandleName = "prev";
    dialog.LoadHandleName();
    return dialog.m_strHandleName;
}

TEST(HandleFileLoad, Table) {
    struct Case {
        const char* name;
        std::function<void()> make;  // in the working directory
        const char* expected;        // the handle afterwards; it was "prev"
    };
    // 49 bytes plus the two of the double-byte character make 51. A plain cut at 50 would keep
    // only its first byte, so the whole character has to go and 49 bytes remain.
    const std::string a49(49, 'a');
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a blocking
    // open would hang the test instead of failing it. The text with a NUL byte is built with its
    // length, 7, because a plain literal would end at the NUL.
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
        EXPECT_EQ(HandleLoadedAfter(c.make), c.expected) << c.name;
    }
    {
        // Bytes that are no code page 932 text are kept as they are; nothing breaks.
        TempWorkingDir cwd{"mirelo-search"};
        // 0x81 starts a double-byte character, but 0x20 cannot be its second byte. Of the 7 bytes
        // written, the load drops CR LF and keeps the other 5.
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
        TempWorkingDir cwd{"mirelo-search"};
        c.make();
        CPartnerSearchDlg dialog;
        dialog.m_strHandleName = Sjis("はなこ");
        dialog.SaveHandleName();
        if (c.saved) {
            // Comparing the whole file also shows that no tail of the longer old handle is left
            // behind the new line.
            EXPECT_EQ(ReadFile("mirelo.ini"), SjisBytes("はなこ") + "\r\n") << c.name;
            struct stat st {};
            ASSERT_EQ(::stat("mirelo.ini", &st), 0);
            // umask can only be read by setting it, so it is set to 0 and put back at once; files
            // created in between would get wider modes. With a mask of 022 the expected mode is
            // 0666 & ~022 = 0644.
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
        // The one entry is mirelo.ini itself, be it the saved file or the directory that blocked
        // the save.
        EXPECT_EQ(entries, 1u) << c.name;
    }
}

// Names in a folder, with what each link says.
std::map<std::string, std::string> Entries(const std::filesystem::path& folder) {
    // Maps each name to the text of its link, or to "" if it is no link. Links are read and not
    // followed, so one that leads nowhere is listed too, and a link replaced by a file shows as a
    // changed value.
    std::map<std::string, std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        entries[e.path().filename()] = e.is_symlink() ? std::filesystem::read_symlink(e.path()).string() : "";
    return entries;
}

// Dotfiles kept elsewhere: the user's own links stay as they are, and the file they lead to is
// replaced in its own folder, with its mode.
TEST(HandleFileSave, ThroughTheUsersOwnLinkReplacesWhatItLeadsTo) {
    // Read before the table is built, since two of the cases compute their expected mode from it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct Case {
        const char* name;
        std::function<void()> make;  // dots/ is there already
        const char* target;          // the file that holds the handle afterwards
        mode_t mode;
    };
    const Case cases[] = {
        {"link into another folder",
         [] {
             WriteFile("dots/mirelo.ini", "old\r\n");
             ::chmod("dots/mirelo.ini", 0600);
             ::symlink("dots/mirelo.ini", "mirelo.ini");
         },
         "dots/mirelo.ini", 0600},
        {"link to a link",
         [] {
             // A relative link is resolved from the folder it lies in: "real" inside dots/ means
             // dots/real, while the link in the working directory has to say dots/mid.
             WriteFile("dots/real", "old\r\n");
             ::chmod("dots/real", 0640);
             ::symlink("real", "dots/mid");
             ::symlink("dots/mid", "mirelo.ini");
         },
         "dots/real", 0640},
        {"link by absolute path",
         [] {
             WriteFile("dots/mirelo.ini", "a much longer old handle\r\n");
             ::symlink(std::filesystem::absolute("dots/mirelo.ini").c_str(), "mirelo.ini");
         },
         "dots/mirelo.ini", 0666 & ~mask},
        {"link to a file not made yet", [] { ::symlink("dots/mirelo.ini", "mirelo.ini"); }, "dots/mirelo.ini",
         0666 & ~mask},
    };
    for (const Case& c : cases) {
        TempWorkingDir cwd{"mirelo-search"};
        std::filesystem::create_directory("dots");
        c.make();
        // Taken after the links are made and before the save, so that any later difference comes
        // from the save.
        const auto here = Entries(".");
        auto dots = Entries("dots");
        // Adds the target only where it is missing, which is the case of the file not made yet;
        // otherwise the listing stays as it was.
        dots.try_emplace(std::filesystem::path(c.target).filename(), "");

        CPartnerSearchDlg dialog;
        dialog.m_strHandleName = Sjis("はなこ");
        dialog.SaveHandleName();
        EXPECT_EQ(ReadFile(c.target), SjisBytes("はなこ") + "\r\n") << c.name;
        struct stat st {};
        // lstat looks at the name itself. stat would follow a link left at the target and report a
        // regular file all the same.
        ASSERT_EQ(::lstat(c.target, &st), 0) << c.name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
        // The links say what they said, and no temporary file is left in either folder.
        EXPECT_EQ(Entries("."), here) << c.name;
        EXPECT_EQ(Entries("dots"), dots) << c.name;
    }
}

// In a shared folder another user can plant mirelo.ini as a link to one of the user's private
// files: only the user's own links are followed.
TEST(HandleFileLoad, FollowsOnlyTheUsersOwnLinks) {
    constexpr uid_t kOther = 65534;
    // lchown changes the owner of the link and not of the file behind it, so that owner is what
    // sets these cases apart from the user's own links. A failed ASSERT leaves only this lambda,
    // and the case then carries on.
    const auto foreignLink = [](const char* target, const char* name) {
        ASSERT_EQ(::symlink(target, name), 0);
        ASSERT_EQ(::lchown(name, kOther, kOther), 0);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* expected;
        bool needsRoot;  // only root can give a link to another user
    };
    const Case cases[] = {
        {"own link",
         [] {
             WriteFile("real", "hana\r\n");
             ::symlink("real", "mirelo.ini");
         },
         "hana", false},
        {"own link to an own link",
         [] {
             WriteFile("real", "hana\r\n");
             ::symlink("real", "mid");
             ::symlink("mid", "mirelo.ini");
         },
         "hana", false},
        {"link loop", [] { ::symlink("mirelo.ini", "mirelo.ini"); }, "prev", false},
        {"another user's link",
         [&] {
             WriteFile("private", "secret\r\n");
             foreignLink("private", "mirelo.ini");
         },
         "prev", true},
        {"own link to another user's link",
         [&] {
             // The first link is the user's own and the second is not: a check of mirelo.ini alone
             // would go on to load "secret".
             WriteFile("private", "secret\r\n");
             foreignLink("private", "mid");
             ::symlink("mid", "mirelo.ini");
         },
         "prev", true},
    };
    for (const Case& c : cases) {
        // Without root, lchown to another user fails, so these cases are passed over and the
        // others still run.
        if (c.needsRoot && ::geteuid() != 0) continue;
        EXPECT_EQ(HandleLoadedAfter(c.make), c.expected) << c.name;
    }
}

TEST(HandleFileSave, KeepsTheModeOfTheFileItReplaces) {
    // With a umask of 022 a plain new file gets 0644, which is none of these modes, so a save that
    // ignored the old mode would be noticed.
    for (const mode_t mode : {0600u, 0640u, 0604u}) {
        TempWorkingDir cwd{"mirelo-search"};
        WriteFile("mirelo.ini", "old\r\n");
        // Set by chmod, which the umask does not cut down, so the file has exactly this mode
        // before the save.
        ASSERT_EQ(::chmod("mirelo.ini", mode), 0);
        CPartnerSearchDlg dialog;
        dialog.m_strHandleName = "new";
        dialog.SaveHandleName();
        EXPECT_EQ(ReadFile("mirelo.ini"), "new\r\n");
        struct stat st {};
        ASSERT_EQ(::stat("mirelo.ini", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
    if (::geteuid() == 0) {
        // Another user's link: what it leads to is neither written nor looked at for its mode.
        TempWorkingDir cwd{"mirelo-search"};
        WriteFile("private", "secret\r\n");
        // 0600 differs from the mode of a new file under a common umask such as 022, so a mode
        // copied through the link would show in the last check.
        ASSERT_EQ(::chmod("private", 0600), 0);
        ASSERT_EQ(::symlink("private", "mirelo.ini"), 0);
        ASSERT_EQ(::lchown("mirelo.ini", 65534, 65534), 0);
        CPartnerSearchDlg dialog;
        dialog.m_strHandleName = "new";
        dialog.SaveHandleName();
        EXPECT_EQ(ReadFile("private"), "secret\r\n");
        struct stat st {};
        // The link itself must have given way to a regular file. stat would not tell, since it
        // would follow a surviving link to "private".
        ASSERT_EQ(::lstat("mirelo.ini", &st), 0);
        ASSERT_TRUE(S_ISREG(st.st_mode));
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    }
}

}  // namespace
