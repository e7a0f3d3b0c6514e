// The log and input panes on their own: Enter, typing, the log's limit and wrapping, and the
// edit commands of each pane.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <ostream>

#include "tests/support/CStringPrinter.h"
#include "tests/support/CasePrinter.h"
#include "tests/support/ChatFixture.h"

namespace chattest {
namespace {

// Shared access to the two panes: the tests act through the program's own view objects or through
// the Qt widgets beneath them, and compare what the panes hold with what arrives at the other end
// of the link.
class PanesTest : public ChatLinkFixture {
protected:
    // Gives null when the widget is of another class; PanesHaveTheirStyles checks that for both
    // panes, the other tests use the pointer directly.
    QLineEdit* Input() const { return qobject_cast<QLineEdit*>(m_input.GetWidget()); }
    QPlainTextEdit* Log() const { return qobject_cast<QPlainTextEdit*>(m_log.GetWidget()); }
    std::string InputText() const {
        // The pane hands out its text in code page 932, so it is converted before being compared
        // with UTF-8 literals.
        CString text;
        m_input.GetWindowText(text);
        return cp932::ToUtf8(text.view());
    }
    // A line of the user as the relay receives it.
    static std::string Line(const std::string& text) {
        const std::string body = "abc: " + text;
        return std::string("\0\0", 2) + static_cast<char>(body.size()) + body + std::string("\0\0", 2);
    }
};

TEST_F(PanesTest, PanesHaveTheirStyles) {
    ASSERT_NE(Input(), nullptr) << "the input pane is a single-line edit";
    ASSERT_NE(Log(), nullptr) << "the log is a multi-line edit";
    EXPECT_TRUE(Log()->isReadOnly());
    EXPECT_EQ(Log()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(Log()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Log()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(Log()->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(Log()->palette().color(QPalette::Text), QColor(0, 0, 0));
    EXPECT_EQ(Input()->maxLength(), CEditView::kMaxChars);
    EXPECT_FALSE(Input()->isReadOnly());
}

// One call of SendChar on a pane holding "hi", with what should be sent and what should be left.
struct CharCase {
    const char* name;
    UINT nChar;
    UINT nRepCnt;
    bool sends;
    const char* textAfter;
};

class OnCharTest : public PanesTest, public ::testing::WithParamInterface<CharCase> {};

TEST_P(OnCharTest, OnlyASingleCarriageReturnSends) {
    const CharCase& c = GetParam();
    Open();
    m_input.SetWindowText("hi");
    // The caret goes to the end so that a typed x gives "hix" and not "xhi".
    Input()->setCursorPosition(2);
    m_input.SendChar(c.nChar, c.nRepCnt);
    EXPECT_EQ(InputText(), c.textAfter);
    // A silent case must read back as empty, so it uses the shorter limit and does not hold up the
    // run.
    EXPECT_EQ(Read(Line("hi").size(), c.sends ? 2000 : 100), c.sends ? Line("hi") : "");
}

INSTANTIATE_TEST_SUITE_P(Input, OnCharTest,
                         ::testing::Values(CharCase{"EnterSendsAndEmpties", 13, 1, true, ""},
                                           CharCase{"EnterRepeatedTwiceGoesToTheControl", 13, 2, false, "hi"},
                                           CharCase{"OtherCharacterIsTyped", 'x', 1, false, "hix"},
                                           CharCase{"LineFeedIsNotEnter", 10, 1, false, "hi"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PanesTest, KeyboardEnterSendsEveryPressAndEveryAutoRepeat) {
    Open();
    Input()->setFocus();
    QTest::keyClicks(Input(), "hello");
    QTest::keyClick(Input(), Qt::Key_Return);
    EXPECT_EQ(Read(Line("hello").size()), Line("hello"));
    EXPECT_EQ(InputText(), "");
    // Held down: the repeats send the now empty line.
    QTest::keyPress(Input(), Qt::Key_Enter, Qt::NoModifier);
    // The final true marks the event as an auto-repeat, which QTest's key press above does not do.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(Input(), &repeat);
    // One empty line for the press and one for the repeat. Even without text each carries "abc: ",
    // so each is 10 bytes.
    EXPECT_EQ(Read(2 * Line("").size()), Line("") + Line(""));
}

TEST_F(PanesTest, EnterWithoutALinkStillEmptiesThePane) {
    // Open is not called here, so Enter finds no link to send on.
    m_input.SetWindowText("typed");
    QTest::keyClick(Input(), Qt::Key_Return);
    EXPECT_EQ(InputText(), "");
    EXPECT_EQ(LogUtf8(), "");
}

TEST_F(PanesTest, EnterDuringACompositionCommitsItAndSendsNothing) {
    Open();
    Input()->setFocus();
    // Preedit text is shown by the widget but is not part of its text until it is committed.
    QInputMethodEvent preedit(QStringLiteral("にほん"), {});
    QApplication::sendEvent(Input(), &preedit);
    QTest::keyClick(Input(), Qt::Key_Return);
    // Asks for a single byte, so that even the start of a line would show up.
    EXPECT_EQ(Read(1, 100), "") << "nothing was sent";
    EXPECT_EQ(InputText(), "にほん");
    QTest::keyClick(Input(), Qt::Key_Return);
    // The length byte counts encoded bytes, not characters: three characters of two bytes each
    // plus "abc: " make 11.
    const std::string line = Line(SjisBytes("にほん"));
    EXPECT_EQ(Read(line.size()), line);
}

// Whatever way text enters the input pane, it keeps the longest leading part that fits.
struct FitCase {
    // The entered text is longer than the pane can show in each case, and the test asserts this
    // before it looks further.
    const char* name;
    const char* before;  // typed first
    int caret;           // where the caret is then; -1: at the end
    enum { Typed, Commit, Paste } how;
    // Held as UTF-16, so positions in it match the widget's cursor positions; a character outside
    // the basic plane takes two units.
    QString entered;
};
using testsupport::PrintTo;

// Runs the same checks over three ways of entering text, so that they all follow one fitting rule.
class InputFitTest : public PanesTest, public ::testing::WithParamInterface<FitCase> {
protected:
    // Key by key, each key with its text (QTest's own key clicks know ASCII only).
    void Type(const QString& text) {
        for (QChar ch : text) {
            // The key code is unknown on purpose: the widget takes the character from the event's
            // text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(Input(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(Input(), &release);
        }
    }
    void Enter(const FitCase& c) {
        switch (c.how) {
            case FitCase::Typed:
                Type(c.entered);
                break;
            case FitCase::Commit: {
                QInputMethodEvent commit;
                // The whole string arrives in one event, so the pane has to cut it rather than
                // refuse single keys.
                commit.setCommitString(c.entered);
                QApplication::sendEvent(Input(), &commit);
                break;
            }
            case FitCase::Paste:
                QGuiApplication::clipboard()->setText(c.entered);
                // Pastes through the pane's command, the same route InputCommandsFollowItsState
                // uses.
                m_input.OnCmdMsg(ID_EDIT_PASTE, nullptr);
                break;
        }
    }
};

TEST_P(InputFitTest, KeepsTheLongestPrefixThatFitsAndEnterSendsIt) {
    const FitCase& c = GetParam();
    Open();
    m_host.GetWidget()->resize(400, 100);
    // The width decides how much fits, so it is set before the first character is typed.
    Input()->resize(160, 24);
    m_host.GetWidget()->show();
    Input()->setFocus();
    Type(QString::fromUtf8(c.before));
    const QString before = Input()->text();
    ASSERT_EQ(before, QString::fromUtf8(c.before)) << "the fixture's text fits";
    // Turns the -1 of the table into a real position, which the checks below use to split the
    // text.
    const int caret = c.caret < 0 ? static_cast<int>(before.size()) : c.caret;
    Input()->setCursorPosition(caret);

    Enter(c);
    const QString text = Input()->text();
    // Number of UTF-16 units that were taken. The two assertions after it also keep the at() calls
    // below in range: kept - 1 needs at least one unit taken, and kept needs at least one left
    // over.
    const qsizetype kept = text.size() - before.size();
    ASSERT_GT(kept, 0) << "part of it was taken";
    ASSERT_LT(kept, c.entered.size()) << "the case overflows the pane";
    // What stood after the caret must survive. With "abcdef" and the caret at 3 the result is
    // "abc", then as many m as fit, then "def".
    EXPECT_EQ(text, before.left(caret) + c.entered.left(kept) + before.mid(caret));
    // Ending on a high surrogate would mean that a pair was cut in two.
    EXPECT_FALSE(c.entered.at(kept - 1).isHighSurrogate()) << "no half character";
    EXPECT_EQ(Input()->cursorPosition(), caret + kept) << "the caret is after what was taken";
    EXPECT_LE(Input()->fontMetrics().horizontalAdvance(text), Input()->width());

    // Longest: the next character does not fit either (a key types one UTF-16 unit only).
    if (!c.entered.at(kept).isHighSurrogate()) {
        Type(c.entered.mid(kept, 1));
        EXPECT_EQ(Input()->text(), text);
    }

    QTest::keyClick(Input(), Qt::Key_Return);
    // The expected line is built from what the pane kept, not from what was entered, so the cut
    // text is what has to be sent.
    const std::string line = Line(cp932::FromUtf8(text.toStdString()));
    EXPECT_EQ(Read(line.size()), line);
    EXPECT_EQ(InputText(), "");
}

// The cases cover an empty pane, a partly filled one, text behind the caret, and characters of two
// UTF-16 units.
INSTANTIATE_TEST_SUITE_P(
    Input, InputFitTest,
    ::testing::Values(FitCase{"TypedKeyByKey", "", -1, FitCase::Typed, QString(200, QLatin1Char('w'))},
                      FitCase{"InputMethodCommitWiderThanTheFreeSpace", "abc", -1, FitCase::Commit,
                              QStringLiteral("日本語の文章を変換しました").repeated(4)},
                      FitCase{"PasteWiderThanThePane", "", -1, FitCase::Paste,
                              QString(500, QLatin1Char('x'))},
                      FitCase{"PasteIntoAHalfFullPane", "wwwwwwww", -1, FitCase::Paste,
                              QStringLiteral("ｺﾋﾟｰ貼り付け").repeated(10)},
                      FitCase{"PasteBeforeTextKeepsWhatFollows", "abcdef", 3, FitCase::Paste,
                              QString(300, QLatin1Char('m'))},
                      FitCase{"WideCharactersStayWhole", "a", -1, FitCase::Paste,
                              QString::fromUtf8("\xF0\x9F\x98\x80").repeated(60)}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PanesTest, InputThatOverflowsAfterNarrowingIsKeptAndCanBeDeleted) {
    m_host.GetWidget()->resize(400, 100);
    Input()->resize(160, 24);
    m_host.GetWidget()->show();
    Input()->setFocus();
    QTest::keyClicks(Input(), QString(200, QLatin1Char('w')));
    const qsizetype shown = Input()->text().size();
    // Resizing must not trim: the fitting rule applies to new input only, so the text may now be
    // wider than the pane.
    Input()->resize(60, 24);
    EXPECT_EQ(Input()->text().size(), shown) << "narrower afterwards: what was typed stays";
    // A deletion has to go through although the remaining text is still too wide; otherwise the
    // user could not get out of this state.
    QTest::keyClick(Input(), Qt::Key_Backspace);
    EXPECT_EQ(Input()->text().size(), shown - 1);
    QTest::keyClick(Input(), Qt::Key_W);
    EXPECT_EQ(Input()->text().size(), shown - 1) << "nothing more goes in";
}

TEST_F(PanesTest, LogLineEndsWithOneBreakAndAnEmbeddedBreakStays) {
    m_log.AppendLine("one");
    m_log.AppendLine("two\r\nthree");
    m_log.AppendLine("");
    EXPECT_EQ(LogUtf8(), "one\r\ntwo\r\nthree\r\n\r\n");
    // Each break counts as two: 5 for "one", 5 for "two", 7 for "three" and 2 for the empty line.
    EXPECT_EQ(m_log.GetWindowTextLength(), 19);
}

TEST_F(PanesTest, LongTextWrapsAtThePaneWidth) {
    m_host.GetWidget()->resize(300, 300);
    Log()->resize(200, 200);
    m_host.GetWidget()->show();
    // The space offers one place to wrap. The 300 letters after it have none, so getting past two
    // rows needs a break inside the word.
    m_log.AppendLine(std::string(20, 'a').append(" ").append(std::string(300, 'b')).c_str());
    QApplication::processEvents();
    const QTextBlock first = Log()->document()->firstBlock();
    ASSERT_NE(first.layout(), nullptr);
    EXPECT_GT(first.layout()->lineCount(), 2);
    // Wrapping adds rows to a block, never blocks. The break that ends the appended line does not
    // show up as a second, empty block either.
    EXPECT_EQ(Log()->document()->blockCount(), 1) << "one line of the log, wrapped";
}

TEST_F(PanesTest, ASelectionIsLostWhenTheNextLineArrives) {
    m_log.AppendLine("first");
    // Selects "fir". If appending inserted at the selection, those letters would be overwritten.
    m_log.SetSel(0, 3);
    ASSERT_TRUE(m_log.HasSelection());
    m_log.AppendLine("second");
    EXPECT_FALSE(m_log.HasSelection());
    EXPECT_EQ(LogUtf8(), "first\r\nsecond\r\n") << "the line went to the end, not over the selection";
}

TEST_F(PanesTest, LogShowsItsLastLineAfterABurst) {
    m_host.GetWidget()->show();
    for (int i = 0; i < 500; ++i) m_log.AppendLine(("line " + std::to_string(i)).c_str());
    // Lets pending layout and scrolling finish before positions are read.
    QCoreApplication::processEvents();
    EXPECT_GT(Log()->verticalScrollBar()->value(), 0) << "scrolled down";
    const QRect caret = Log()->cursorRect();
    EXPECT_GE(caret.top(), 0);
    // The cursor rectangle is in viewport coordinates, so staying between 0 and the viewport's
    // height means it is visible.
    EXPECT_LE(caret.bottom(), Log()->viewport()->height()) << "the caret after the last line is in view";
}

// A fill of equal lines, then one last text. Only the end of the log is given, because how many
// fill lines remain depends on the bounds.
struct FullLogCase {
    const char* name;
    int fillLines;  // lines of fillChars each, appended first
    int fillChars;
    std::string last;   // appended after them
    std::string shows;  // what the log then ends with
};

class FullLogTest : public PanesTest, public ::testing::WithParamInterface<FullLogCase> {};

// Past either bound the oldest lines go, whole, and the newest always shows.
TEST_P(FullLogTest, KeepsTheNewestLines) {
    const FullLogCase& c = GetParam();
    m_host.GetWidget()->show();
    const std::string fill(static_cast<std::size_t>(c.fillChars), 'a');
    for (int i = 0; i < c.fillLines; ++i) {
        m_log.AppendLine(fill.c_str());
        // Checked after each append, so the log may not go over the limit even briefly between two
        // lines.
        ASSERT_LE(Log()->document()->characterCount(), CEditView::kMaxChars) << "after line " << i;
    }
    m_log.AppendLine(c.last.c_str());
    QCoreApplication::processEvents();

    CString text;
    m_log.GetWindowText(text);
    const std::string bytes = text.str();
    // Keeps the subtraction in the next check from wrapping round when the log is shorter than
    // expected.
    ASSERT_GE(bytes.size(), c.shows.size());
    EXPECT_EQ(bytes.substr(bytes.size() - c.shows.size()), c.shows);
    // The reported length must keep up with the trimming and agree with the text actually
    // returned.
    EXPECT_EQ(m_log.GetWindowTextLength(), text.GetLength());
    // Characters as the widget counts them: a break is one.
    const std::size_t breaks = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    // Window text has two bytes per break, so taking one off for each gives the widget's count.
    // This works because the texts are ASCII, one byte per character.
    EXPECT_LE(bytes.size() - breaks, static_cast<std::size_t>(CEditView::kMaxChars));
    EXPECT_LE(breaks, static_cast<std::size_t>(CMireloView::kMaxLines));
    // Looks at the top only if a fill line can still be there. In OneTextOverTheLimit the last
    // text pushes out the whole fill, and the log is exactly as long as the expected end.
    if (c.fillLines > 0 && bytes.size() > c.shows.size() + fill.size()) {
        EXPECT_EQ(bytes.substr(0, fill.size() + 2), fill + "\r\n") << "only whole lines leave the top";
    }
    EXPECT_LE(Log()->cursorRect().bottom(), Log()->viewport()->height()) << "the newest line is in view";

    // And it keeps working at the bound.
    m_log.AppendLine("after");
    m_log.GetWindowText(text);
    // Seven characters: "after" and its two-character break.
    EXPECT_EQ(text.Right(7), CString("after\r\n"));
}

// OneTextOverTheLimit is longer than the log by itself, so it loses its own beginning: of
// kMaxChars + 100 z, 104 go, and the remaining kMaxChars - 4, "end" and one break make exactly
// kMaxChars.
INSTANTIATE_TEST_SUITE_P(
    Log, FullLogTest,
    ::testing::Values(FullLogCase{"CharactersPastTheLimit", 2100, 499, "the partner's line",
                                  "aaa\r\nthe partner's line\r\n"},
                      FullLogCase{"OneTextOverTheLimit", 3, 10,
                                  std::string(CEditView::kMaxChars + 100, 'z') + "end",
                                  std::string(CEditView::kMaxChars - 4, 'z') + "end\r\n"},
                      FullLogCase{"EmptyLinesPastTheLineBound", CMireloView::kMaxLines + 100, 0, "last",
                                  "\r\n\r\nlast\r\n"},
                      FullLogCase{"OneTextOfMoreLinesThanTheBound", 0, 0,
                                  [] {
                                      std::string many;
                                      // Lines are numbered from 0, so the last number is kMaxLines
                                      // + 9, which the expected end has just before "end".
                                      for (int i = 0; i < CMireloView::kMaxLines + 10; ++i)
                                          many += std::to_string(i) + "\r\n";
                                      return many + "end";
                                  }(),
                                  std::to_string(CMireloView::kMaxLines + 9) + "\r\nend\r\n"}),
    [](const ::testing::TestParamInfo<FullLogCase>& p) { return std::string(p.param.name); });

// Enabled does not mean effective: Cut and Paste are offered on the log, yet running them must
// change neither the log nor the clipboard.
struct LogCommandCase {
    const char* name;
    UINT nID;
    bool enabled;  // with a selection and text on the clipboard
};

class LogCommandTest : public PanesTest, public ::testing::WithParamInterface<LogCommandCase> {};

TEST_P(LogCommandTest, ReadOnlyLogOnlyCopies) {
    const LogCommandCase& c = GetParam();
    m_log.AppendLine("abc def");
    // Selects "def", which differs from the clipboard's "clip", so the final check can tell
    // whether a copy took place.
    m_log.SetSel(4, 7);
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    CCmdUI state(c.nID);
    // With a state object the command is only queried; with null, as below, it is carried out.
    ASSERT_TRUE(m_log.OnCmdMsg(c.nID, &state));
    EXPECT_EQ(state.m_bEnabled != FALSE, c.enabled);
    ASSERT_TRUE(m_log.OnCmdMsg(c.nID, nullptr));
    EXPECT_EQ(LogUtf8(), "abc def\r\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.nID == ID_EDIT_COPY ? "def" : "clip");
}

INSTANTIATE_TEST_SUITE_P(Log, LogCommandTest,
                         ::testing::Values(LogCommandCase{"Copy", ID_EDIT_COPY, true},
                                           LogCommandCase{"Cut", ID_EDIT_CUT, true},
                                           LogCommandCase{"Paste", ID_EDIT_PASTE, true},
                                           LogCommandCase{"Undo", ID_EDIT_UNDO, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PanesTest, InputCommandsFollowItsState) {
    // Asks for a command's state without running it, with a new CCmdUI each time so that no answer
    // carries over.
    auto enabled = [&](UINT nID) {
        CCmdUI state(nID);
        m_input.OnCmdMsg(nID, &state);
        return state.m_bEnabled != FALSE;
    };
    // The clipboard is shared by the tests of this program, so text left by an earlier one would
    // enable Paste.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(enabled(ID_EDIT_CUT));
    EXPECT_FALSE(enabled(ID_EDIT_PASTE));
    Input()->setFocus();
    QTest::keyClicks(Input(), "word");
    EXPECT_TRUE(enabled(ID_EDIT_UNDO));
    m_input.SetSel(0, 2);
    EXPECT_TRUE(enabled(ID_EDIT_CUT));
    m_input.OnCmdMsg(ID_EDIT_CUT, nullptr);
    EXPECT_EQ(InputText(), "rd");
    // The clipboard was empty before, so it is the cut that makes Paste available, with "wo" on
    // it.
    EXPECT_TRUE(enabled(ID_EDIT_PASTE));
    m_input.OnCmdMsg(ID_EDIT_PASTE, nullptr);
    // The cut left the caret at the start, so pasting there restores the word.
    EXPECT_EQ(InputText(), "word");
    m_input.OnCmdMsg(ID_EDIT_UNDO, nullptr);
    // Undo takes back the paste alone, not the cut before it.
    EXPECT_EQ(InputText(), "rd");
}

}  // namespace
}  // namespace chattest
