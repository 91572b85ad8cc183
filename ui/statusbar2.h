// STATUSBAR2: the shell's status bar. Construction leaves the owner with
// only this bar (a bar the owner showed before is destroyed); SETMESSAGE
// chooses which of the texts reported for the message area is shown, by
// four modes of rising priority:
//   1 plain messages (the only mode whose empty text blanks the area),
//   2 and 3 higher priorities, 4 errors (a non-blank error beeps when
//   ERRORMESSAGEBEEP is on).
// A text of a mode at least as high as the one shown is written to the
// area; a lower one is only recorded. An empty text of modes 2 to 4, at
// least as high as the one shown, clears the area (the bar then shows
// nothing of these modes until the next text).
//
// Expiry: with TIMEOUT of 1 or more seconds, a text of modes 2 to 4 expires
// TIMEOUT seconds after it was reported; the area then shows the last plain
// (mode 1) text again, or nothing.
#pragma once

#include "platform/fw/fw_statusbar.h"

#include <QTimer>

#include <array>
#include <optional>
#include <string>

class QMainWindow;

class STATUSBAR2 : public fw::StatusBar {
public:
    explicit STATUSBAR2(QMainWindow* owner);

    // text nullopt or mode outside 1..4: nothing changes. mode nullopt: 1.
    void SETMESSAGE(const std::optional<std::string>& text, std::optional<int> mode = 1);

    int shownMode() const { return shownMode_; }
    const std::string& lastText(int mode) const { return lastTexts_.at(mode - 1); }
    bool timeoutFlag() const { return timeoutFlag_; }
    // What the expiry timer does when it fires.
    void expire();

private:
    void showText(const std::string& text, int mode);

    std::array<std::string, 4> lastTexts_;
    std::array<std::optional<std::string>, 4> messages_;
    int shownMode_ = 0;
    int elapsed_ = 0;
    bool timeoutFlag_ = false;
    QTimer expiry_;
};
