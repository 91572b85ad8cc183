// WAITBOX: a small window that shows a word-wrapped text beside an optional
// picture and can count down.
//
// The caption shows the seconds left ("Error -- 15"); when the countdown
// runs out the window ends itself. In popup mode it only hides instead of
// closing, so one instance can be shown again and again, and a new text
// waits until the previous one has stood a minimum time (nMindestzeit
// seconds, counted in ticks of the one-second timer since the last restart
// or since creation). While it waits, pending window events run, so other
// handlers, also further texts for the same window, may run first:
//  - a newer text that arrives during the wait wins: the older call returns
//    without touching the text (SETTEXT gives false);
//  - DESTROY during the wait only hides the window; the window is deleted
//    when the last wait on its stack has returned.
// The popup never takes the focus; its frame has a caption and a close box,
// no minimise or maximise box, and its size follows the text alone. Where a
// window manager minimises it all the same, a popup is hidden as if closed.
//
// Layout (pixels; margins 10 around the text, gap 10 to the picture): the
// client area is the text block (or the full text width with fixed width)
// plus 20, plus the picture and its gap; its height is the text block plus
// 20, or the picture's height when that is taller, the text block then
// centred on it. The picture is centred vertically on the text block.
//
// GUI thread only. Created with new; ended with DESTROY.
#pragma once

#include "platform/fw/fw_static.h"
#include "platform/fw/fw_windows.h"
#include "ui/textlayout.h"

#include <QBasicTimer>
#include <QIcon>
#include <QImage>

#include <optional>
#include <string>
#include <variant>

// A picture argument: none, a framework icon number (positive; 0 or less
// is none), an icon, or a bitmap.
using WaitPicture = std::variant<std::monostate, int, QIcon, QImage>;

// What a picture argument shows: an icon (a framework icon number or an
// icon), else a bitmap; both null for none.
struct ShownPicture {
    QIcon icon;
    QImage bitmap;
};
ShownPicture shownPicture(const WaitPicture& picture);

class WAITBOX : public fw::ChildAppWindow {
public:
    static constexpr int kTextId = 1230;
    static constexpr int kPictureId = 2376;
    static constexpr int kMargin = 10;

    // owner is accepted and not used: the window never has an owner.
    // caption nullopt: no caption; text nullopt: nothing laid out yet;
    // countdown <= 0: no countdown; textWidth below 100 becomes 100.
    WAITBOX(QWidget* owner, std::optional<std::string> caption, std::optional<std::string> text,
            int countdown, int textWidth = 400, WaitPicture picture = {}, bool fixedWidth = false,
            bool pictureRight = false, bool popup = false, int minimumTime = 0);

    // Lays the text out and resizes the window; may wait (see above).
    // False when the text was not laid out: a newer text came during the
    // wait, or the window was ended meanwhile (then it must not be used).
    bool SETTEXT(const std::string& text);
    void TEXTVALUE(const std::string& text) { SETTEXT(text); }
    WAITBOX& RESETTIMER();
    // Seconds left, never below 0.
    int TIMER() const;
    WAITBOX& SHOW();
    // Popup mode: hides and answers false; otherwise true.
    bool QUERYCLOSE();
    // One tick of the countdown timer (what the window does on WM_TIMER).
    void countdownTick();
    // Releases the window (deferred while a wait is on the stack).
    void DESTROY();

    int nSekunden() const { return nSekunden_; }
    int nVergangen() const { return nVergangen_; }
    int nMindestzeit() const { return nMindestzeit_; }
    int nBreite() const { return nBreite_; }
    bool lTimerAktiv() const { return lTimerAktiv_; }
    const std::string& cTitel() const { return cTitel_; }
    const TextBlock& textBlock() const { return block_; }
    fw::FixedText* textControl() const { return oText_; }
    fw::FixedPicture* pictureControl() const { return oPicture_; }
    // The window's font measure (the width of a text in pixels).
    int measure(const QString& text) const;

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ~WAITBOX() override;
    void applyLayout();
    void showCaption(int seconds);

    int nSekunden_ = 0;
    int nVergangen_ = 0;
    int nMindestzeit_ = 0;
    int nBreite_ = 400;
    int nBildBreite_ = 0;
    int nBildHoehe_ = 0;
    std::string cTitel_;
    bool lFesteBreite_ = false;
    bool lBildRechts_ = false;
    bool lPopup_ = false;
    bool lMitIcon_ = false;
    bool lMitBitmap_ = false;
    bool lTimerAktiv_ = false;
    fw::FixedText* oText_ = nullptr;
    fw::FixedPicture* oPicture_ = nullptr;
    TextBlock block_;
    QBasicTimer timer_;
    unsigned textSerial_ = 0; // counts the texts given to SETTEXT
    int waits_ = 0;           // minimum-time waits on the stack
    bool destroyPending_ = false;
};
