#include "ui/uiservices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {

class QtUiServices final : public UiServices {
public:
    QtUiServices() { clock_.start(); }
    std::int64_t nowMs() override { return clock_.elapsed(); }
    void runPendingEvents() override { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }
    void waitForEvents(int maxMs) override
    {
        QEventLoop loop;
        QTimer::singleShot(std::max(maxMs, 0), &loop, &QEventLoop::quit);
        loop.exec();
    }
    void beep() override { QApplication::beep(); }

private:
    QElapsedTimer clock_;
};

UiServices* current = nullptr;

} // namespace

UiServices& uiServices()
{
    static QtUiServices qtServices;
    return current ? *current : qtServices;
}

void setUiServices(UiServices* services)
{
    current = services;
}
