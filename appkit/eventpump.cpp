#include "appkit/eventpump.h"

#include "lib/eventloop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace {

// Sees the application's quit event before the application does, lets the
// application handle it (it may refuse, e.g. while a window refuses to
// close), and tells the pumping computations when it was accepted.
class QuitWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (handling_ || event->type() != QEvent::Quit || watched != QCoreApplication::instance())
            return false;
        handling_ = true;
        event->accept();
        watched->event(event);
        handling_ = false;
        if (event->isAccepted())
            setProgramQuitting(true);
        return true;
    }

private:
    bool handling_ = false;
};

// Installs the watcher once per application object (it dies with it).
void watchQuitRequests()
{
    static QPointer<QObject> watcher;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || watcher)
        return;
    watcher = new QuitWatcher(app);
    app->installEventFilter(watcher);
}

} // namespace

void installQtEventPump(std::chrono::milliseconds minInterval)
{
    watchQuitRequests();
    setEventPumpHook(
        [throttle = PumpThrottle(minInterval, {}, PumpThrottle::kEveryStep)]() mutable {
            if (throttle.due())
                QCoreApplication::processEvents();
        });
}
