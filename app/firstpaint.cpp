#include "app/firstpaint.h"

#include "lib/numbers.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Waits for the first paint event of any widget; the picture reaches the
// display when that paint pass ends, which a zero timer started from it
// follows.
class FirstPaintWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::printf("first paint after %s ms\n",
                            lsx::fixedText(millisecondsSinceProcessStart(), 0).c_str());
                std::fflush(stdout);
                // Inside the greeting's own event loop no orderly quit is
                // possible; nothing is to be kept from this run anyway.
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

} // namespace

double millisecondsSinceProcessStart()
{
    // Field 22 of /proc/self/stat: the start time in clock ticks after the
    // system's boot; the field before it (the command name, in brackets)
    // may hold blanks, so counting starts after its closing bracket.
    std::ifstream file("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t bracket = text.rfind(')');
    if (bracket == std::string::npos)
        return -1.0;
    std::istringstream fields(text.substr(bracket + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int k = 3; k <= 22 && fields >> field; ++k)
        if (k == 22)
            startTicks = std::strtoull(field.c_str(), nullptr, 10);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    if (startTicks == 0 || ticksPerSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1.0;
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + now.tv_nsec / 1.0e6;
    return nowMs - static_cast<double>(startTicks) * 1000.0 / static_cast<double>(ticksPerSecond);
}

void exitAtFirstPaintIfAsked(QApplication& app)
{
    const char* asked = std::getenv("LSX_EXIT_AT_FIRST_PAINT");
    if (!asked || !*asked)
        return;
    app.installEventFilter(new FirstPaintWatch(&app));
}
