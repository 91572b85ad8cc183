// TaskFailures: what the analysis and the grid run keep of their failures.
// The first failure makes the outcome false, and every one joins the
// warnings (cWarnungen) that the protocol lists at the end.
#pragma once

#include "engine/calcengine.h"

#include <string>

class TaskFailures {
protected:
    explicit TaskFailures(CalcEngine& engine) : host(engine.host()), warnings_(engine.cWarnungen) {}

    // Report error text: popup, warnings, success flag.
    void fail(const std::string& text)
    {
        host.MELDUNGFEHLER(text);
        failShown(text);
    }
    // A failure whose popup the called step has shown already: warnings and
    // success flag only, so that the user sees the message once.
    void failShown(const std::string& text)
    {
        warnings_ += text + kCrLf;
        ok = false;
    }

    CalcHost& host;
    bool ok = true;

private:
    std::string& warnings_;
};
