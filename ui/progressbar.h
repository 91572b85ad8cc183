// PROGRESSBAR: a progress bar in percent for long loops on the GUI thread,
// redrawn at most once per timer interval and only when the whole
// percentage changes.
//
// Use: START and SETMAX before the work; in the loop UPDATE after a true
// TIMEOK; FINISH at the end. A window-less timer (default 25 ms) raises a
// tick flag that TIMEOK consumes; ticks arrive only while the GUI thread
// dispatches events (the event pump). The timer, the flag and the maximum
// are shared by all progress bars: one progress operation at a time.
//
// Percent = value / maximum x 100 with its fraction dropped, clamped to
// 0..100; a maximum of 0 or below gives 0 percent (nothing is divided by
// it), a negative value 0 percent.
#pragma once

#include <QProgressBar>

#include <optional>

class PROGRESSBAR : public QProgressBar {
public:
    static constexpr int kDefaultInterval = 25; // milliseconds

    explicit PROGRESSBAR(QWidget* owner = nullptr);
    ~PROGRESSBAR() override; // stops the shared timer

    PROGRESSBAR& START();
    PROGRESSBAR& SETMAX(std::optional<double> maximum = {}, std::optional<int> interval = {});
    bool TIMEOK();
    PROGRESSBAR& UPDATE(double value);
    PROGRESSBAR& FINISH();

    // How often the position was set (START and the changes UPDATE made).
    int positionSets() const { return positionSets_; }

    // The timer's callback: raises the tick flag.
    static int TIMERPROGRESS();
    // Shared state, for tests.
    static bool timerRunning();
    static int timerInterval();
    static double maximum();

private:
    void setPosition(int percent);
    int oldPosition_ = 0; // the position last set
    int positionSets_ = 0;
};
