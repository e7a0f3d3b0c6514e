#pragma once
// What the tests observe from outside under test control: paint events of top-level windows
// (a window that repaints while a link stalls shows that the wait lets repainting through), and
// monotonic time stamps of Enter presses, of lines added to the chat log and of the end of the
// window update that first painted each, for the round-trip benchmark. A timer asks the visible top-level
// windows to repaint every 200 ms, so the count grows whenever the event loop (or a blocking wait's
// repaint-only loop) is running. framework/ui only.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class QTimer;
class QWidget;

class TestControlProbe : public QObject {
public:
    // paintsPath: a file that always holds the current count (empty: none).
    TestControlProbe(QObject* parent, const QByteArray& paintsPath);
    ~TestControlProbe() override;
    TestControlProbe(const TestControlProbe&) = delete;
    TestControlProbe& operator=(const TestControlProbe&) = delete;

    std::uint64_t Paints() const { return m_paints; }
    void StampEnter();
    // {"enter":[ns...],"show":[ns...],"painted":[ns...]}, CLOCK_MONOTONIC, the most recent ones.
    QByteArray StampsJson() const;
    // Calls done(ns) with the stamp of the log's next paint once that paint is done, so that a
    // benchmark can wait for it without asking the client anything while it is measured.
    void AwaitPaint(std::function<void(std::int64_t)> done);

    static std::int64_t NowNs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CountPaint();
    void WatchLog(QObject* object);
    static void Keep(std::deque<std::int64_t>& stamps, std::int64_t ns);
    void KeepPainted(std::int64_t ns);

    std::uint64_t m_paints{0};
    int m_paintsFd{-1};
    QTimer* m_refresh{nullptr};
    std::deque<std::int64_t> m_enter;
    std::deque<std::int64_t> m_show;
    std::deque<std::int64_t> m_painted;  // the end of the window update that first painted each change
    QPointer<QWidget> m_pLogToPaint;     // the log's viewport, while a change waits for its paint
    bool m_inUpdate{false};
    std::vector<std::function<void(std::int64_t)>> m_paintWaiters;
};
