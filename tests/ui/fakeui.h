// A scripted clock and event pump for the GUI utility tests: no real waits.
// Every pump advances the clock by a quarter second and, at each whole
// second, delivers one countdown tick to the message service's popups (what
// their one-second timers would do). A test may hook extra work into the
// pump (a nested message, the end of the service).
#pragma once

#include "appkit/beep.h"
#include "settings/globals.h"
#include "ui/dlgmsg.h"
#include "ui/uiservices.h"
#include "ui/waitbox.h"

#include <functional>
#include <string>
#include <vector>

class FakeUi : public UiServices {
public:
    FakeUi()
    {
        setUiServices(this);
        previousPlayer_ = setSoundPlayer([this](const std::string& alias) {
            sounds.push_back(alias);
            return true;
        });
    }
    ~FakeUi() override
    {
        setUiServices(nullptr);
        setSoundPlayer(previousPlayer_);
    }

    std::int64_t nowMs() override { return now; }
    void runPendingEvents() override
    {
        ++pumps;
        now += 250;
        if (now % 1000 == 0)
            tickPopups();
        if (onPump) {
            // One-shot: the hook may call back into code that pumps again.
            auto hook = std::move(onPump);
            onPump = nullptr;
            hook();
        }
    }
    void waitForEvents(int) override { runPendingEvents(); }
    void beep() override { ++beeps; }
    bool liveTimers() override { return false; }

    // One second of the popups' timers.
    void tickPopups()
    {
        if (!goMsg)
            return;
        for (WAITBOX* box : {goMsg->boxFehler(), goMsg->boxErfolg(), goMsg->boxHinweis()})
            if (box)
                box->countdownTick();
    }
    // Lets whole seconds pass without anything else happening.
    void passSeconds(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            now += 1000;
            tickPopups();
        }
    }

    std::int64_t now = 0;
    int pumps = 0;
    int beeps = 0;
    std::vector<std::string> sounds;
    std::function<void()> onPump;

private:
    SoundPlayer previousPlayer_;
};
