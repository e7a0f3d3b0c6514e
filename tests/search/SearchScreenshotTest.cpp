// Saves a picture of the dialog while it shows a search, for the README and for a look at the
// Japanese texts. Runs only when MIRELO_SEARCH_SHOT names the file to write (e.g. under Xvfb).
#include <QPixmap>
#include <cstdlib>

#include "SearchFixture.h"
#include "tests/support/LoopWait.h"

namespace {

using Screenshot = SearchTest;

TEST_F(Screenshot, DialogDuringASearch) {
    const char* path = std::getenv("MIRELO_SEARCH_SHOT");
    if (path == nullptr) GTEST_SKIP() << "set MIRELO_SEARCH_SHOT to a PNG path";
    server.Start([&](FakePeer& peer, FakeServer& s) {
        if (!Greeted(peer, s)) return;
        peer.SendLines({"hdl", "dsp" + SjisBytes("ようこそ。お相手を探しています…"),
                        "dsp" + SjisBytes("現在の待ち人数: 3 人")});
        if (!s.ExpectBody(peer, "hdl" + SjisBytes("はなこ"), "hdl")) return;
        if (!s.WaitSignal()) return;
        peer.SendLines({"cmd127.0.0.1"});
        s.ExpectCloseAndEof(peer, "end");
    });
    bool saved = false;
    RunModal(dialog, [&] {
        TypeAndSearch("はなこ");
        ASSERT_TRUE(WaitUntil([&] { return SysLogHas("3 人"); }));
        PumpFor(300);  // let the window settle and paint
        saved = dialog.GetWidget()->grab().save(QString::fromLocal8Bit(path));
        server.Signal();
    });
    ExpectServerOk();
    EXPECT_TRUE(saved);
}

}  // namespace
