// Not a test: makes the main window with a short chat in its log and saves a picture of it.
//   ui_screenshot <file.png>      (uses the platform of QT_QPA_PLATFORM / DISPLAY)
#include <sys/socket.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QTest>
#include <cstdio>

#include "app/CMireloApp.h"
#include "framework/ui/CDocTemplate.h"
#include "res/Resource.h"
#include "search/CPartnerSearchDlg.h"
#include "tests/chat/ChatFixture.h"
#include "ui/CMainFrame.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ui_screenshot <file.png>\n");
        return 2;
    }
    nettest::Listener listener;
    CChatSocket::s_nPortBase = listener.port() - 1;
    CMireloDoc::Steps().runSearch = [](CPartnerSearchDlg& dlg) {
        dlg.m_strHandleName = cp932::FromUtf8("さくら").c_str();
        dlg.m_strRelayAddr = "127.0.0.1";
        return IDOK;
    };
    {
        CMireloApp app;
        auto* docTemplate = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CMireloDoc),
                                                   RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CMireloView));
        app.AddDocTemplate(docTemplate);
        app.OnFileNew();
        auto* frame = static_cast<CMainFrame*>(docTemplate->GetOnlyFrame());
        nettest::Fd relay = listener.accept();
        frame->GetMainWindow()->resize(720, 520);

        using chattest::Sjis;
        nettest::Write(relay, chattest::RelayRecord({
                                  Sjis("さくら: さん(♀)が入室しました。"),
                                  Sjis("ひろし: さん(♂)が入室しました。"),
                                  Sjis("ひろし: こんにちは！はじめまして。"),
                                  Sjis("さくら: はじめまして、よろしくお願いします。"),
                                  Sjis("ひろし: 今日はいい天気ですね。週末はどこかへ出かけましたか？"
                                       "私は近くの公園まで散歩に行って、桜の写真をたくさん撮りました。"),
                                  Sjis("さくら: いいですね！写真、見てみたいです。"),
                              }));
        auto* input =
            qobject_cast<QLineEdit*>(static_cast<CView*>(frame->m_wndSplitter.GetPane(1, 0))->GetWidget());
        input->setText(QString::fromUtf8("私は家で映画を見ていました"));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const bool saved = frame->GetMainWindow()->grab().save(QString::fromLocal8Bit(argv[1]));
        relay.reset();
        app.ShutDown();
        QCoreApplication::processEvents();
        app.FlushDeletes();
        if (!saved) {
            std::fprintf(stderr, "could not save %s\n", argv[1]);
            return 1;
        }
    }
    return 0;
}
