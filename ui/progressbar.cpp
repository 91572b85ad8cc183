/*
 * The timer, the tick flag, the maximum and the interval live in file-level variables; each bar
 * keeps only its last position and a count of position sets. SETMAX creates the timer once, and
 * each timeout calls TIMERPROGRESS, which sets the flag. TIMEOK reads and clears the flag, so it
 * returns true at most once per tick. FINISH, or destroying any bar, deletes the timer.
 */
#include "ui/progressbar.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

QTimer* gnProgressTimer = nullptr; // the running timer; null: none
// The flag starts true, so the first TIMEOK returns true before any tick arrives.
bool glProgressTick = true;
double gfProgressMax = 100.0;
int gnProgressInterval = PROGRESSBAR::kDefaultInterval;

void stopTimer()
{
    delete gnProgressTimer;
    gnProgressTimer = nullptr;
}

} // namespace

PROGRESSBAR::PROGRESSBAR(QWidget* owner) : QProgressBar(owner) {}

PROGRESSBAR::~PROGRESSBAR()
{
    stopTimer();
}

int PROGRESSBAR::TIMERPROGRESS()
{
    glProgressTick = true;
    return 0;
}

bool PROGRESSBAR::timerRunning()
{
    return gnProgressTimer != nullptr;
}

int PROGRESSBAR::timerInterval()
{
    return gnProgressTimer ? gnProgressTimer->interval() : gnProgressInterval;
}

double PROGRESSBAR::maximum()
{
    return gfProgressMax;
}

void PROGRESSBAR::setPosition(int percent)
{
    setValue(percent);
    oldPosition_ = percent;
    ++positionSets_;
}

PROGRESSBAR& PROGRESSBAR::START()
{
    setRange(0, 100);
    setPosition(0);
    return *this;
}

PROGRESSBAR& PROGRESSBAR::SETMAX(std::optional<double> maximum, std::optional<int> interval)
{
    gnProgressInterval = interval.value_or(kDefaultInterval);
    gfProgressMax = maximum.value_or(100.0);
    if (!gnProgressTimer) {
        gnProgressTimer = new QTimer();
        QObject::connect(gnProgressTimer, &QTimer::timeout, [] { TIMERPROGRESS(); });
        // Clamped to 1 ms for a zero or negative interval. A later SETMAX while the timer runs
        // changes the stored interval but not the timer's period.
        gnProgressTimer->start(std::max(gnProgressInterval, 1));
    }
    return *this;
}

bool PROGRESSBAR::TIMEOK()
{
    if (!glProgressTick)
        return false;
    glProgressTick = false;
    return true;
}

PROGRESSBAR& PROGRESSBAR::UPDATE(double value)
{
    int percent = 0;
    if (gfProgressMax > 0 && value > 0 && std::isfinite(value))
        percent = static_cast<int>(std::min(value / gfProgressMax * 100.0, 100.0));
    if (percent != oldPosition_)
        setPosition(percent);
    return *this;
}

PROGRESSBAR& PROGRESSBAR::FINISH()
{
    stopTimer();
    setPosition(100);
    // A TIMEOK after FINISH returns false, and with the timer deleted it stays false until a new
    // SETMAX timer ticks.
    glProgressTick = false;
    return *this;
}
