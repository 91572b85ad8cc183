/*
 * Implements the wait window: the constructor sets the frame, palette, font, picture and caption,
 * lays out a first text and starts the one-second timer when a countdown is given. SETTEXT wraps
 * the text with layoutText and hands the block to applyLayout, which sizes the window and places
 * the text and picture controls. In popup mode SETTEXT first waits out the minimum time while
 * pumping events through uiServices(). Timer ticks reach countdownTick through timerEvent, which
 * updates the caption and closes a visible window at the end. SETTEXT and DESTROY share waits_ and
 * destroyPending_, so the object is deleted only after the last wait has returned.
 */
#include "ui/waitbox.h"

#include "lib/text.h"
#include "platform/fw/fw_controls.h"
#include "platform/fw/fw_dc.h"
#include "ui/uiservices.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QPalette>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>

namespace {

// Passes the size explicitly, so the string need not end in a zero byte and embedded zero bytes
// are kept.
QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

ShownPicture shownPicture(const WaitPicture& picture)
{
    ShownPicture shown;
    // Checked in order: a positive number, then a non-null icon, then a non-null bitmap; the
    // number 0 or a null QIcon gives an empty ShownPicture.
    if (const int* number = std::get_if<int>(&picture); number && *number > 0)
        shown.icon = fw::libraryIcon(*number);
    else if (const QIcon* i = std::get_if<QIcon>(&picture); i && !i->isNull())
        shown.icon = *i;
    else if (const QImage* b = std::get_if<QImage>(&picture); b && !b->isNull())
        shown.bitmap = *b;
    return shown;
}

WAITBOX::WAITBOX(QWidget* /*owner*/, std::optional<std::string> caption,
                 std::optional<std::string> text, int countdown, int textWidth, WaitPicture picture,
                 bool fixedWidth, bool pictureRight, bool popup, int minimumTime)
    : fw::ChildAppWindow(nullptr)
{
    // Caption and close box only: no minimise or maximise box. The flags
    // give the Motif hints (only with CustomizeWindowHint); a tool window has
    // no task-bar entry; window managers that draw the boxes from the
    // window's type alone leave them off a toolbar-type window.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowDoesNotAcceptFocus);
    fw::preferToolbarType(this);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    // For example, a textWidth of 50 becomes 100.
    nBreite_ = std::max(textWidth, 100);
    lFesteBreite_ = fixedWidth;
    lBildRechts_ = pictureRight;
    lPopup_ = popup;

    QPalette pal = palette();
    pal.setColor(QPalette::Window, fw::sysColor(fw::COLOR_WINDOW));
    pal.setColor(QPalette::WindowText, fw::sysColor(fw::COLOR_WINDOWTEXT));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont font(fw::mapFontFamily("Arial", 0));
    font.setPointSize(10);
    setFont(font);

    const auto [icon, bitmap] = shownPicture(picture);
    lMitIcon_ = !icon.isNull();
    lMitBitmap_ = !lMitIcon_ && !bitmap.isNull();
    // A bitmap or no picture leaves the window with library icon 4.
    setWindowIcon(lMitIcon_ ? icon : fw::libraryIcon(4));
    if (lMitIcon_ || lMitBitmap_) {
        oPicture_ = new fw::FixedPicture(this, kPictureId);
        if (lMitIcon_)
            oPicture_->setIcon(icon);
        else
            oPicture_->setBitmap(bitmap);
        nBildBreite_ = oPicture_->width();
        nBildHoehe_ = oPicture_->height();
    }

    // A negative countdown counts as none.
    nSekunden_ = countdown > 0 ? countdown : 0;
    cTitel_ = caption.value_or(std::string());
    // An empty caption shows only the seconds; caption "Error" with countdown 15 becomes "Error --
    // 15".
    if (cTitel_.empty()) {
        setWindowTitle(QString::number(nSekunden_));
    } else if (nSekunden_ == 0) {
        setWindowTitle(qs(cTitel_));
    } else {
        cTitel_ += " -- ";
        showCaption(nSekunden_);
    }

    oText_ = new fw::FixedText(this, kTextId);
    oText_->setFont(font);
    // Takes no room until SETTEXT lays a text out.
    oText_->resize(0, 0);

    if (text)
        SETTEXT(*text);

    if (nSekunden_ > 0) {
        // Without live timers the ticks come only from direct countdownTick calls, yet the
        // countdown still counts as active.
        if (uiServices().liveTimers())
            timer_.start(1000, this);
        nVergangen_ = 0;
        lTimerAktiv_ = true;
    }
    // Kept only when shorter than the countdown: countdown 15 with minimum 5 keeps 5, while
    // minimum 15 keeps 0 and no text ever waits.
    if (lPopup_ && minimumTime > 0 && nSekunden_ - minimumTime > 0)
        nMindestzeit_ = minimumTime;
}

WAITBOX::~WAITBOX() = default;

void WAITBOX::DESTROY()
{
    timer_.stop();
    lTimerAktiv_ = false;
    hide();
    // A SETTEXT still waiting further up the stack would touch freed memory, so the last one to
    // return deletes the window instead.
    if (waits_ > 0) {
        destroyPending_ = true; // deleted when the last wait returns
        return;
    }
    delete this;
}

int WAITBOX::measure(const QString& text) const
{
    return QFontMetrics(font()).horizontalAdvance(text);
}

bool WAITBOX::SETTEXT(const std::string& text)
{
    // Taken before the wait, so a nested SETTEXT run by waitForEvents raises the serial and this
    // call sees it lost.
    const unsigned serial = ++textSerial_;
    if (lPopup_ && nMindestzeit_ > 0 && nVergangen_ < nMindestzeit_) {
        // nVergangen_ is -1 after RESETTIMER and counts as 0; minimum 5 with 2 ticks gone waits
        // 3000 ms, measured by the clock and not by ticks.
        const std::int64_t waitMs = std::int64_t(nMindestzeit_ - std::max(nVergangen_, 0)) * 1000;
        UiServices& services = uiServices();
        const std::int64_t start = services.nowMs();
        ++waits_;
        std::int64_t left = waitMs;
        // Slices of at most 100 ms keep destroyPending_ checked often and recompute the time left
        // from the clock.
        while (!destroyPending_ && (left = waitMs - (services.nowMs() - start)) > 0)
            services.waitForEvents(static_cast<int>(std::min<std::int64_t>(left, 100)));
        --waits_;
        if (destroyPending_) {
            // Only the outermost returning wait deletes; inner ones return without touching
            // members.
            if (waits_ == 0)
                delete this;
            return false;
        }
        if (serial != textSerial_)
            return false; // a newer text was laid out meanwhile
    }

    // A blank text shows "Wait!".
    const QString shownText =
        lsx::isBlank(text, lsx::kWhiteSpace) ? QStringLiteral("Wait!") : qs(text);
    const QFontMetrics fm(font());
    block_ = layoutText(
        shownText, nBreite_, [this](const QString& s) { return measure(s); }, fm.lineSpacing());
    applyLayout();
    return true;
}

void WAITBOX::applyLayout()
{
    const bool withPicture = oPicture_ != nullptr;
    // Width 400, block 250, picture 32: client width 400 + 20 + 32 + 10 = 462 with fixed width,
    // 312 without.
    const int textWidth = lFesteBreite_ ? nBreite_ : block_.width;
    int clientWidth = textWidth + 2 * kMargin;
    if (withPicture)
        clientWidth += nBildBreite_ + kMargin;
    int clientHeight = block_.height + 2 * kMargin;
    int offset = 0;
    // Block height 20 gives 40; a 64-pixel picture makes it 64 with offset 12.
    if (withPicture && nBildHoehe_ > clientHeight) {
        offset = (nBildHoehe_ - clientHeight) / 2;
        clientHeight = nBildHoehe_;
    }
    // The layout fixes the size; the user cannot resize the window.
    setFixedSize(clientWidth, clientHeight);

    // Positions as the layout states them: from the bottom-left corner of
    // the client area, y upwards; Qt's y is clientHeight - y - height.
    int textX = kMargin;
    if (withPicture && !lBildRechts_)
        textX += nBildBreite_ + kMargin;
    const int textY = kMargin + offset;
    // With client height 64, textY 22 and block height 20 the text's top is at 22.
    oText_->setGeometry(textX, clientHeight - textY - block_.height, block_.width, block_.height);
    oText_->setText(block_.shown);
    oText_->show();

    if (withPicture) {
        const int pictureX = lBildRechts_ ? kMargin + textWidth + kMargin : kMargin;
        // Same example: 10 + 12 + 10 - 32 = 0, so the picture fills the height from top 0.
        const int pictureY = kMargin + offset + block_.height / 2 - nBildHoehe_ / 2;
        oPicture_->move(pictureX, clientHeight - pictureY - nBildHoehe_);
        oPicture_->show();
    }
}

void WAITBOX::showCaption(int seconds)
{
    setWindowTitle(qs(cTitel_) + QString::number(seconds));
}

WAITBOX& WAITBOX::RESETTIMER()
{
    // The next tick brings it to 0 and shows the full count again.
    nVergangen_ = -1;
    showCaption(nSekunden_);
    return *this;
}

int WAITBOX::TIMER() const
{
    return std::max(nSekunden_ - nVergangen_, 0);
}

WAITBOX& WAITBOX::SHOW()
{
    show();
    // Runs pending events once, so the window is drawn before the caller's work goes on.
    uiServices().runPendingEventsUnthrottled();
    return *this;
}

bool WAITBOX::QUERYCLOSE()
{
    if (lPopup_) {
        hide();
        return false;
    }
    return true;
}

void WAITBOX::closeEvent(QCloseEvent* event)
{
    // A refused close leaves the timer running, so a hidden popup keeps counting.
    if (QUERYCLOSE()) {
        timer_.stop();
        event->accept();
    } else {
        event->ignore();
    }
}

void WAITBOX::changeEvent(QEvent* event)
{
    fw::ChildAppWindow::changeEvent(event);
    // Some window managers offer a minimise box all the same: in popup mode
    // a minimised window is hidden like a closed one, so the next text
    // shows it again in its normal state.
    if (event->type() == QEvent::WindowStateChange && lPopup_ && isMinimized())
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again: the window may have been restored before the queued call runs.
                if (!isMinimized())
                    return;
                hide();
                setWindowState(windowState() & ~Qt::WindowMinimized);
            },
            Qt::QueuedConnection);
}

void WAITBOX::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timer_.timerId())
        countdownTick();
    else
        fw::ChildAppWindow::timerEvent(event);
}

void WAITBOX::countdownTick()
{
    // Without a countdown, ticks do nothing.
    if (nSekunden_ <= 0)
        return;
    ++nVergangen_;
    // Later ticks keep raising nVergangen_; TIMER stays at 0 by its clamp.
    if (nVergangen_ >= nSekunden_) {
        if (isVisible())
            close(); // popup mode: only hides
    } else {
        showCaption(nSekunden_ - nVergangen_);
    }
}
