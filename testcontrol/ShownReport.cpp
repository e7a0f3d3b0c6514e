/*
 * An application-wide event filter waits for the first exposed window, prints one time stamp, then
 * removes and deletes itself, so later exposes print nothing.
 */
#include "testcontrol/ShownReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

class ShownReporter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Expose events also come when a window stops being exposed, hence isExposed();
        // isWindowType() makes the cast valid.
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // Seconds are widened before multiplying: 12 s and 5 ns print 12000000005.
            std::fprintf(stderr, "mirelo-shown %lld\n",
                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stderr);
            qApp->removeEventFilter(this);
            // Deferred, since this object's own method is still running.
            deleteLater();
        }
        // False lets the window still receive its event.
        return false;
    }
};

}  // namespace

namespace testcontrol {

void ReportFirstShownIfRequested() {
    if (std::getenv("MIRELO_REPORT_SHOWN") == nullptr || qApp == nullptr) return;
    // A child of the application: it goes before the application does, if no window ever shows.
    qApp->installEventFilter(new ShownReporter(qApp));
}

}  // namespace testcontrol
