#include <gtest/gtest.h>

#include <QTextCursor>
#include <algorithm>
#include <vector>

#include "ProbeDialog.h"
#include "framework/ui/edit/EditTextMirror.h"
#include "framework/ui/edit/WidgetText.h"
#include "tests/support/CStringPrinter.h"
#include "tests/support/Cp932Text.h"
#include "tests/support/ModalRun.h"

namespace {

// Operations on the multi-line system-message box. After each step the text the program reads
// (kept incrementally beside the widget) must equal a fresh conversion of what the widget holds.
TEST(MultiLineEdit, SelectionReplaceAndReadBackStayConsistent) {
    struct Step {
        const char* name;
        std::function<void(ProbeDialog&)> act;
        const char* expected;  // UTF-8, line breaks as CR LF
    };
    const auto appendAtEnd = [](const char* utf8) {
        return [utf8](ProbeDialog& d) {
            const int n = d.m_editSysLog.GetWindowTextLength();
            d.m_editSysLog.SetSel(n, n);
            d.m_editSysLog.ScrollCaret();
            d.m_editSysLog.ReplaceSel(Sjis(utf8), FALSE);
        };
    };
    const Step steps[] = {
        {"append", appendAtEnd("一行目\r\n"), "一行目\r\n"},
        {"append again", appendAtEnd("two\r\n"), "一行目\r\ntwo\r\n"},
        {"lone CR and LF are line breaks", appendAtEnd("a\rb\nc\r\n"), "一行目\r\ntwo\r\na\r\nb\r\nc\r\n"},
        {"select a byte range after a double-byte character",
         [](ProbeDialog& d) {
             d.m_editSysLog.SetSel(2, 4);  // "行"
             d.m_editSysLog.ReplaceSel("X");
         },
         "一X目\r\ntwo\r\na\r\nb\r\nc\r\n"},
        {"the user changes the text behind the framework's back",
         [](ProbeDialog& d) {
             QTextCursor cursor(d.SysLog()->document());
             cursor.insertText(QStringLiteral(">"));
         },
         ">一X目\r\ntwo\r\na\r\nb\r\nc\r\n"},
        {"append after that", appendAtEnd("end\r\n"), ">一X目\r\ntwo\r\na\r\nb\r\nc\r\nend\r\n"},
        {"a byte with no character reads back as '?'", appendAtEnd("\x81"),
         ">一X目\r\ntwo\r\na\r\nb\r\nc\r\nend\r\n?"},
        {"select all and replace",
         [](ProbeDialog& d) {
             d.m_editSysLog.SetSel(0, -1);
             d.m_editSysLog.ReplaceSel("z");
         },
         "z"},
        {"set the whole text", [](ProbeDialog& d) { d.m_editSysLog.SetWindowText(Sjis("新\r\n")); },
         "新\r\n"},
    };
    ProbeDialog dialog;
    RunModal(dialog, [&] {
        for (const Step& s : steps) {
            s.act(dialog);
            CString read;
            dialog.m_editSysLog.GetWindowText(read);
            EXPECT_EQ(read, Sjis(s.expected)) << s.name;
            EXPECT_EQ(read, widgettext::FromQtLines(dialog.SysLog()->toPlainText())) << s.name;
            EXPECT_EQ(dialog.m_editSysLog.GetWindowTextLength(), read.GetLength()) << s.name;
        }
        // Appends leave the caret at the end and undo nothing: the box is read-only.
        EXPECT_FALSE(dialog.SysLog()->document()->isUndoAvailable());
        dialog.EndDialog(IDCANCEL);
    });
}

// A box that keeps its newest lines, read through the field exchange after every line as the
// search dialog does: the member always equals what the box shows, also after lines left the top.
TEST(MultiLineEdit, BoundedBoxKeepsItsNewestLinesAndTheExchangeFollows) {
    ProbeDialog dialog;
    RunModal(dialog, [&] {
        dialog.m_editSysLog.KeepNewestLines(64, 4);
        const auto append = [&](const std::string& line) {
            ASSERT_TRUE(dialog.UpdateData(TRUE));
            const int n = dialog.m_strSysLog.GetLength();
            dialog.m_editSysLog.SetSel(n, n);
            dialog.m_editSysLog.ReplaceSel((line + "\r\n").c_str(), FALSE);
        };
        std::string expected;
        for (int i = 0; i < 30; ++i) {
            const std::string line = "line " + std::to_string(i) + (i % 7 == 0 ? std::string(20, '-') : "");
            append(line);
            ASSERT_TRUE(dialog.UpdateData(TRUE));
            const std::string read = dialog.m_strSysLog.str();
            EXPECT_EQ(read, widgettext::FromQtLines(EditTextMirror::PlainTextOf(dialog.SysLog())).str()) << i;
            EXPECT_LE(std::count(read.begin(), read.end(), '\n'), 4) << i;
            EXPECT_LE(read.size() - static_cast<std::size_t>(std::count(read.begin(), read.end(), '\n')), 64u)
                << i;
            EXPECT_TRUE(read.size() >= line.size() + 2 &&
                        read.substr(read.size() - line.size() - 2) == line + "\r\n")
                << i << ": " << read;
            EXPECT_EQ(read.rfind("line ", 0), 0u) << "whole lines leave the top: " << read;
        }
        // A line over the bound on its own shows its last part.
        append(std::string(100, 'x') + "tail");
        ASSERT_TRUE(dialog.UpdateData(TRUE));
        EXPECT_EQ(dialog.m_strSysLog.str(), std::string(59, 'x') + "tail\r\n");
        dialog.EndDialog(IDCANCEL);
    });
}

// Lines of double-byte characters leave the top as whole lines: the box's bytes, not its
// characters, say where a line ends in what the program reads.
TEST(MultiLineEdit, BoundedBoxDropsDoubleByteLinesWhole) {
    ProbeDialog dialog;
    RunModal(dialog, [&] {
        dialog.m_editSysLog.KeepNewestLines(1000, 3);
        std::vector<CString> lines;
        for (int i = 0; i < 12; ++i) {
            ASSERT_TRUE(dialog.UpdateData(TRUE));
            const int n = dialog.m_strSysLog.GetLength();
            dialog.m_editSysLog.SetSel(n, n);
            lines.push_back(Sjis("日本語の行") + CString(std::to_string(i)) + "\r\n");
            dialog.m_editSysLog.ReplaceSel(lines.back(), FALSE);
            ASSERT_TRUE(dialog.UpdateData(TRUE));
            const CString shown = widgettext::FromQtLines(EditTextMirror::PlainTextOf(dialog.SysLog()));
            EXPECT_EQ(dialog.m_strSysLog, shown) << i;
            // Every line the read starts with is one that was appended, whole.
            const auto first = std::find(lines.begin(), lines.end(), shown.Left(shown.Find('\n') + 1));
            ASSERT_NE(first, lines.end()) << i;
            CString rest;
            for (auto it = first; it != lines.end(); ++it) rest += *it;
            EXPECT_EQ(shown, rest) << i;
        }
        dialog.EndDialog(IDCANCEL);
    });
}

TEST(SingleLineEdit, SelectionAndLengthInBytes) {
    ProbeDialog dialog;
    RunModal(dialog, [&] {
        CEdit handle;
        handle.SetWindowText("x");  // no widget yet: nothing happens, nothing breaks
        CDataExchange dx(&dialog, FALSE);
        DDX_Control(&dx, IDC_HANDLE_NAME, handle);
        ASSERT_EQ(handle.GetWidget(), dialog.Handle());
        handle.SetWindowText(Sjis("日本go"));
        EXPECT_EQ(handle.GetWindowTextLength(), 6);
        handle.SetSel(2, 4);
        handle.ReplaceSel("X");
        CString text;
        handle.GetWindowText(text);
        EXPECT_EQ(text, Sjis("日Xgo"));
        int start = -1, end = -1;
        handle.GetSel(start, end);
        EXPECT_EQ(start, 3);
        EXPECT_EQ(end, 3);
        EXPECT_EQ(CWnd::FromWidget(dialog.Handle()), &handle);
        dialog.EndDialog(IDCANCEL);
    });
}

}  // namespace
