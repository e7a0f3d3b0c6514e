// The main window's two rows with the real panes: the log starts 150 pixels short of the frame's
// first client height, the input line takes the rest, and the bar between them can be dragged.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <memory>
#include <ostream>

#include "app/CMireloDoc.h"
#include "framework/ui/windows/CCreateContext.h"
#include "res/Resource.h"
#include "tests/support/CasePrinter.h"
#include "ui/CMainFrame.h"
#include "ui/CMireloView.h"
#include "ui/CSendView.h"

namespace {

// The program's frame at a chosen size, remembering the client height its panes were made for.
class SizedFrame : public CMainFrame {
public:
    SizedFrame(int cx, int cy) : m_cx(cx), m_cy(cy) {}
    // Puts the chosen size in before the base class runs, so the base version already sees it.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.cx = m_cx;
        cs.cy = m_cy;
        return CMainFrame::PreCreateWindow(cs);
    }
    int m_nFirstClientHeight{0};

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override {
        CRect rect;
        // Measured before the base call, so the value is the client height from which the panes
        // are about to be made, untouched by any later layout.
        GetClientRect(&rect);
        m_nFirstClientHeight = rect.Height();
        return CMainFrame::OnCreateClient(lpcs, pContext);
    }

private:
    int m_cx;
    int m_cy;
};

// Requested size of the whole frame, so the client area the panes share is a different number from
// cy.
struct SizeCase {
    const char* name;
    int cx;
    int cy;
};
using testsupport::PrintTo;

// Each case gets its own document and frame, shown and laid out before the test body measures
// anything.
class PaneHeightsTest : public ::testing::TestWithParam<SizeCase> {
protected:
    void SetUp() override {
        m_frame = std::make_unique<SizedFrame>(GetParam().cx, GetParam().cy);
        CCreateContext context;
        context.m_pCurrentDoc = &m_doc;
        context.m_pNewViewClass = RUNTIME_CLASS(CMireloView);
        ASSERT_TRUE(
            m_frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context));
        m_frame->ActivateFrame();
        // Pane heights are compared in exact pixels, so the window must be on screen and its
        // pending layout events handled first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame->GetMainWindow()));
        QApplication::processEvents();
    }
    void TearDown() override {
        // TearDown runs even when an assertion in SetUp failed, so the window may not exist here.
        if (m_frame->IsCreated()) m_frame->DestroyWindow();
    }

    QWidget* Pane(int row) const { return m_frame->m_wndSplitter.GetPane(row, 0)->GetWidget(); }
    // The cast is unchecked: it relies on the splitter window being backed by a QSplitter.
    QSplitter* Splitter() const { return static_cast<QSplitter*>(m_frame->m_wndSplitter.GetWidget()); }

    // Presses the bar, moves it by dy and lets it go, as the mouse does.
    void DragBar(int dy) {
        // Qt numbers a handle by the widget after it, and handle 0 is hidden, so 1 is the bar
        // between the two panes.
        QSplitterHandle* handle = Splitter()->handle(1);
        const QPoint from = handle->rect().center();
        const QPoint to = from + QPoint(0, dy);
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        // Qt reports the buttons still held after the event, hence none on release.
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        QApplication::processEvents();
    }

    CMireloDoc m_doc;
    // Declared after the document so that it is destroyed first, while the document still exists.
    std::unique_ptr<SizedFrame> m_frame;
};

TEST_P(PaneHeightsTest, LogStartsShortOfTheClientAreaAndTheInputTakesTheRest) {
    ASSERT_NE(dynamic_cast<CMireloView*>(m_frame->m_wndSplitter.GetPane(0, 0)), nullptr);
    ASSERT_NE(dynamic_cast<CSendView*>(m_frame->m_wndSplitter.GetPane(1, 0)), nullptr);
    // With a first client height of 400, for example, the log is 250 high.
    EXPECT_EQ(Pane(0)->height(), m_frame->m_nFirstClientHeight - 150);
    EXPECT_EQ(Pane(1)->height(), Splitter()->height() - Pane(0)->height() - Splitter()->handleWidth());
    auto* input = qobject_cast<QLineEdit*>(Pane(1));
    ASSERT_NE(input, nullptr);
    EXPECT_GT(Pane(1)->height(), 2 * input->minimumSizeHint().height()) << "taller than one line";
    // Its single line is at the top, not in the middle.
    const QRect caret = input->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The cursor rectangle stands in for the text line, since it is placed where the text is
    // drawn.
    EXPECT_LT(caret.bottom(), input->height() / 2);
}

TEST_P(PaneHeightsTest, DraggingTheBarMovesHeightFromOnePaneToTheOther) {
    const int log = Pane(0)->height();
    const int input = Pane(1)->height();
    DragBar(-60);
    EXPECT_EQ(Pane(0)->height(), log - 60);
    EXPECT_EQ(Pane(1)->height(), input + 60);
    // Starts from where the last drag left the bar: -60 and then +30 leaves the log 30 below its
    // starting height.
    DragBar(30);
    EXPECT_EQ(Pane(0)->height(), log - 30);
    EXPECT_EQ(Pane(1)->height(), input + 30);
}

INSTANTIATE_TEST_SUITE_P(Frame, PaneHeightsTest,
                         ::testing::Values(SizeCase{"Small", 640, 420}, SizeCase{"Large", 1100, 800}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
