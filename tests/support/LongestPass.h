#pragma once
// The longest stretch in which the event loop ran no timer while this watches: one pass of the
// loop, or of a blocking call's wait (which runs timers too). Window thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

// The longest pass a test lets the window take on work that a peer can send. A test asserts that
// the window answers, not a speed: the 50 ms goal is a figure the tests print, and this bound sits
// well above what a loaded machine adds to it while staying far below the seconds an unsliced long
// record took. Sanitized builds run the same code about three times slower.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 kPassBoundMs = 750;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr qint64 kPassBoundMs = 750;
#else
inline constexpr qint64 kPassBoundMs = 250;
#endif
#else
inline constexpr qint64 kPassBoundMs = 250;
#endif

class LongestPass {
public:
    LongestPass() {
        QObject::connect(&m_ticker, &QTimer::timeout,
                         [this] { m_longestMs = std::max(m_longestMs, m_since.restart()); });
        m_since.start();
        m_ticker.start(0);
    }
    void Stop() { m_ticker.stop(); }
    qint64 Ms() const { return m_longestMs; }

private:
    QTimer m_ticker;
    QElapsedTimer m_since;
    qint64 m_longestMs{0};
};
