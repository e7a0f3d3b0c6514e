// Not a test: makes the main window with a short chat in its log and saves a picture of it.
//   ui_screenshot <file.png>      (uses the platform of QT_QPA_PLATFORM / DISPLAY)
#include <sys/socket.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QTest>
#include <cstdio>

#include "app/CMireloApp.h"
#include "framework/ui/documents/CDocTemplate.h"
#include "res/Resource.h"
#include "search/CPartnerSearchDlg.h"
#include "tests/support/ChatFixture.h"
#include "tests/support/LoopWait.h"
#include "tests/support/MainWindowHost.h"
#include "ui/CMainFrame.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Exit status 2 stands for a missing argument, 1 for a window that did not open or a picture
    // that was not written.
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_screenshot <file.png>\n");
        return 2;
    }
    {
        MainWindowHost host({MainWindowHost::Start::NewDocument, cp932::FromUtf8("さくら")});
        if (const ::testing::AssertionResult opened = host.Open(); !opened) {
            std::fprintf(stderr, "no main window: %s\n", opened.message());
            return 1;
        }
        CMainFrame* frame = host.Frame();
        frame->GetMainWindow()->resize(720, 520);

        // The text goes in at the relay's end of the link, not straight into the log, so none of
        // it shows until the event loop has run. The two adjacent literals join into one long
        // line.
        nettest::Write(host.m_relay,
                       chattest::RelayRecord({
                           SjisBytes("さくら: さん(♀)が入室しました。"),
                           SjisBytes("ひろし: さん(♂)が入室しました。"),
                           SjisBytes("ひろし: こんにちは！はじめまして。"),
                           SjisBytes("さくら: はじめまして、よろしくお願いします。"),
                           SjisBytes("ひろし: 今日はいい天気ですね。週末はどこかへ出かけましたか？"
                                     "私は近くの公園まで散歩に行って、桜の写真をたくさん撮りました。"),
                           SjisBytes("さくら: いいですね！写真、見てみたいです。"),
                       }));
        host.Input()->setText(QString::fromUtf8("私は家で映画を見ていました"));
        // Runs the event loop for 1.5 seconds so the record can reach the log; grabbing at once
        // would picture the window without it.
        PumpFor(1500);
        // The image format follows the file name's suffix. The result is checked after Close, so
        // the host is closed on failure too.
        const bool saved = frame->GetMainWindow()->grab().save(QString::fromLocal8Bit(argv[1]));
        host.Close();
        if (!saved) {
            std::fprintf(stderr, "could not save %s\n", argv[1]);
            return 1;
        }
    }
    return 0;
}
