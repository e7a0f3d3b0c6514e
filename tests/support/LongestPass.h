#pragma once
// The longest stretch in which the event loop ran no timer while this watches: one pass of the
// loop, or of a blocking call's wait (which runs timers too). Window thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

// The longest pass the window may take on work that a peer can send. Sanitized builds run the
// same code about three times slower; the bound is the optimised build's.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr qint64 kPassBoundMs = 150;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr qint64 kPassBoundMs = 150;
#else
inline constexpr qint64 kPassBoundMs = 50;
#endif
#else
inline constexpr qint64 kPassBoundMs = 50;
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
