/*
 * Keeps two arrays per mode: lastTexts_ holds every text reported, while messages_ holds only the
 * texts that may be shown. SETMESSAGE writes a text to the area when its mode is at least the one
 * shown. For modes 2 to 4 it also arms a single-shot timer whose timeout calls expire.
 */
#include "ui/statusbar2.h"

#include "lib/text.h"
#include "ui/uiservices.h"

#include <QMainWindow>

STATUSBAR2::STATUSBAR2(QMainWindow* owner) : fw::StatusBar(owner)
{
    expiry_.setSingleShot(true);
    QObject::connect(&expiry_, &QTimer::timeout, this, [this] { expire(); });
    if (QStatusBar* old = fw::currentStatusBar(owner); old && old != this)
        delete old;
}

void STATUSBAR2::showText(const std::string& text, int mode)
{
    SETTEXT(text);
    shownMode_ = mode;
    elapsed_ = 0;
}

void STATUSBAR2::SETMESSAGE(const std::optional<std::string>& text, std::optional<int> mode)
{
    if (!text)
        return;
    const int m = mode.value_or(1);
    if (m < 1 || m > 4)
        return;
    lastTexts_[m - 1] = *text;
    if (m == 4 && !lsx::isBlank(*text, " ") && ERRORMESSAGEBEEP)
        uiServices().beep();
    // A blank text is visible only in mode 1, so messages_[0] always holds the latest plain text,
    // blank included, and that is what expire restores.
    const bool visible = !lsx::isBlank(*text, " ") || m == 1;
    if (visible)
        messages_[m - 1] = *text;
    if (m >= shownMode_) {
        if (visible)
            showText(*text, m);
        else
            showText(std::string(), 0); // an empty higher-priority text clears the area
    }
    // Each report of modes 2 to 4 sets the flag again, and QTimer::start restarts a running timer,
    // so the countdown runs from the latest report; without live timers only the flag is set and
    // expire must be called directly.
    if (m != 1 && TIMEOUT >= 1) {
        timeoutFlag_ = true;
        if (uiServices().liveTimers())
            expiry_.start(TIMEOUT * 1000);
    }
}

void STATUSBAR2::expire()
{
    if (!timeoutFlag_)
        return;
    timeoutFlag_ = false;
    if (shownMode_ > 1) {
        const std::optional<std::string>& plain = messages_[0];
        // A plain text never reported shows nothing, with mode 0.
        showText(plain.value_or(std::string()), plain ? 1 : 0);
    }
}
