/*
 * Shows error, success and hint messages in three popups that are built once in the constructor.
 * Each message call picks its popup, sets the text when needed, restarts the countdown and stacks
 * all visible popups at the top-left corner with the chosen one first. Two event filters call back
 * into the service. One sits on the popups and folds their geometry changes into one queued
 * restackIfHeightsChanged. The other sits on the application and reports modal windows, so the
 * popups follow the box's owner through setTransientFor. calls_ and destroyed_ together put off
 * deletion until every message call on the stack has returned.
 */
#include "ui/dlgmsg.h"

#include "appkit/beep.h"
#include "appkit/winfunc.h"
#include "settings/globals.h"
#include "ui/msgpictures.h"
#include "ui/uimessages.h"
#include "ui/waitbox.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace {

// One-based lookup into the text table; n of 0 or past the end gives "-", e.g. a table of two
// texts and n 3 gives "-".
std::string entry(const std::vector<std::string>& texts, std::size_t n)
{
    return n >= 1 && n <= texts.size() ? texts[n - 1] : std::string("-");
}

// Creates an ownerless popup with the given caption and picture, taking countdown, text width and
// minimum time from the class constants.
WAITBOX* makePopup(const std::string& caption, const QImage& picture)
{
    return new WAITBOX(nullptr, caption, std::nullopt, DLGMSG::kCountdown, DLGMSG::kTextWidth,
                       picture, true, true, true, DLGMSG::kMinimumTime);
}

// Tells the service when a popup's geometry changed (moved, resized, its
// frame reported by the window manager); the service looks once the events
// of the moment have run.
class PopupWatcher : public QObject {
public:
    explicit PopupWatcher(DLGMSG* service) : service_(service) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // pending_ folds several Move, Resize or Show events of one event-loop round into a single
        // queued call. The flag is cleared when that call runs, so later changes queue a new one.
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) && !pending_) {
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    pending_ = false;
                    service_->restackIfHeightsChanged();
                },
                Qt::QueuedConnection);
        }
        // The filter only observes; the base result lets every event reach the popup.
        return QObject::eventFilter(watched, event);
    }

private:
    DLGMSG* service_;
    bool pending_ = false;
};

// Tells the service when a modal window is shown or hidden anywhere in the
// program. The show is reported before the window is mapped, so that the
// window manager learns the popups' owner before it stacks the box.
class BoxWatcher : public QObject {
public:
    explicit BoxWatcher(DLGMSG* service) : service_(service) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The application-wide filter sees events of every object, so the widget check must come
        // before the static_cast.
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isWindow() && window->windowModality() != Qt::NonModal)
                service_->boxChanged(type == QEvent::Show ? window : nullptr);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DLGMSG* service_;
};

} // namespace

DLGMSG::DLGMSG()
{
    // The texts must be loaded before the captions are read; cTextSprache records their language
    // so show() can notice a later change.
    SPRACHE();
    cTextSprache = gcSprache;
    oBoxFehler = makePopup(entry(aTexte, kMsgErrorCaption), BMPFEHLER());
    oBoxErfolg = makePopup(entry(aTexte, kMsgSuccessCaption), BMPERFOLG());
    oBoxHinweis = makePopup(entry(aTexte, kMsgHintCaption), BMPHINWEIS());
    watcher_ = new PopupWatcher(this);
    for (WAITBOX* box : {oBoxFehler, oBoxErfolg, oBoxHinweis})
        box->installEventFilter(watcher_);
    boxWatcher_ = new BoxWatcher(this);
    // The application filter is installed only when an application object exists; without one,
    // boxChanged is never called.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(boxWatcher_);
}

DLGMSG::~DLGMSG() = default;

DLGMSG& DLGMSG::SPRACHE()
{
    aTexte = GETSPRACHFILETEXT("DLGMSG");
    return *this;
}

void DLGMSG::MELDUNGFEHLER(const std::string& text, const std::string& sound, bool force)
{
    if (!force && lFehlerGemeldet)
        return;
    show(Kind::Error, text, sound);
}

void DLGMSG::MELDUNGERFOLG(const std::string& text, const std::string& sound)
{
    show(Kind::Success, text, sound);
}

void DLGMSG::MELDUNGHINWEIS(const std::string& text, const std::string& sound)
{
    show(Kind::Hint, text, sound);
}

void DLGMSG::show(Kind kind, const std::string& text, const std::string& sound)
{
    if (destroyed_)
        return;
    // Every path after this increment goes through endCall, which balances it and may delete the
    // object.
    ++calls_;
    if (gcSprache != cTextSprache) {
        SPRACHE();
        cTextSprache = gcSprache;
    }
    WAITBOX* box = kind == Kind::Error     ? oBoxFehler
                   : kind == Kind::Success ? oBoxErfolg
                                           : oBoxHinweis;
    std::string& last = kind == Kind::Error     ? cLetzterFehler
                        : kind == Kind::Success ? cLetzterErfolg
                                                : cLetzterHinweis;
    // last changes only when SETTEXT reports the text laid out, so a failed layout is tried again
    // next time even with the same text.
    if (!box->isVisible() || text != last) {
        // May wait and run other handlers, also DESTROY or a newer message.
        const bool laidOut = box->SETTEXT(text);
        // DESTROY ran during the wait; endCall may delete this object, so nothing may be touched
        // after it.
        if (destroyed_) {
            endCall();
            return;
        }
        if (laidOut)
            last = text;
    }
    box->RESETTIMER();

    // The chosen popup always comes first. Error comes last unless it is the one shown, e.g. a
    // hint gives hint, success, error.
    std::array<WAITBOX*, 3> order{};
    switch (kind) {
    case Kind::Error: order = {oBoxFehler, oBoxErfolg, oBoxHinweis}; break;
    case Kind::Success: order = {oBoxErfolg, oBoxHinweis, oBoxFehler}; break;
    case Kind::Hint: order = {oBoxHinweis, oBoxErfolg, oBoxFehler}; break;
    }
    stack(order, true);

    TON(sound);
    // From now on MELDUNGFEHLER with force false drops its error until STATUSFEHLER(false) clears
    // the flag.
    if (kind == Kind::Error)
        lFehlerGemeldet = true;
    endCall();
}

// A framed popup reports an outer height above its client height, e.g. 130 for 100. An unframed
// one borrows the largest frame of the others, e.g. 80 plus 30 gives 110, or adds 0 while no popup
// has a frame.
int DLGMSG::outerHeight(WAITBOX* box) const
{
    const int outer = box->frameGeometry().height();
    if (outer > box->height())
        return outer;
    // The window manager has not reported this popup's frame yet: take the
    // frame of a popup that has one (all three are framed alike).
    int frame = 0;
    for (WAITBOX* other : {oBoxFehler, oBoxErfolg, oBoxHinweis})
        if (other)
            frame = std::max(frame, other->frameGeometry().height() - other->height());
    return box->height() + frame;
}

// Refreshes the cached offset from each visible framed popup; the last such popup in the loop
// wins, and without one the offset seen last is kept.
std::optional<QPoint> DLGMSG::clientOffset()
{
    for (WAITBOX* box : {oBoxFehler, oBoxErfolg, oBoxHinweis})
        if (box && box->isVisible() && box->frameGeometry().size() != box->size())
            clientOffset_ = box->geometry().topLeft() - box->frameGeometry().topLeft();
    return clientOffset_;
}

void DLGMSG::place(WAITBOX* box, QPoint origin)
{
    if (const std::optional<QPoint> offset = clientOffset()) {
        // With offset (1, 30) and origin (10, 10) the client area goes to (11, 40). The comparison
        // skips geometry calls that would change nothing.
        if (box->geometry().topLeft() != origin + *offset)
            box->setGeometry(QRect(origin + *offset, box->size()));
    } else if (box->frameGeometry().topLeft() != origin) {
        box->move(origin);
    }
}

void DLGMSG::stack(const std::array<WAITBOX*, 3>& order, bool showFirst)
{
    order_ = order;
    // Each popup starts below the ones before it, e.g. heights 130 and 110 put them at y 10, 140
    // and 250.
    int y = kScreenMargin;
    for (std::size_t i = 0; i < order.size(); ++i) {
        WAITBOX* box = order[i];
        // -1 marks a slot this stacking skipped, so restackIfHeightsChanged ignores it.
        stackedHeights_[i] = -1;
        if (!box || !(box->isVisible() || (i == 0 && showFirst)))
            continue;
        // At the top of the others, without taking the focus.
        place(box, QPoint(kScreenMargin, y));
        if (showFirst) {
            box->show();
            box->raise();
            // Shown anew, it carries the toolkit's hint again.
            if (i == 0 && boxOwner_)
                setTransientFor(box, boxOwner_);
        }
        stackedHeights_[i] = outerHeight(box);
        y += stackedHeights_[i];
    }
}

// Compares against the heights the last stacking used. It stacks again with showFirst false, so
// nothing is shown or raised and a hidden first popup stays hidden.
void DLGMSG::restackIfHeightsChanged()
{
    if (destroyed_ || !order_[0])
        return;
    bool changed = false;
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (stackedHeights_[i] >= 0 && order_[i]->isVisible() &&
            outerHeight(order_[i]) != stackedHeights_[i])
            changed = true;
    if (changed)
        stack(order_, false);
}

void DLGMSG::boxChanged(QWidget* shown)
{
    if (destroyed_)
        return;
    // When a box closes, the one below it (if any) is on top again.
    const QWidget* box = shown ? shown : QApplication::activeModalWidget();
    QWidget* owner = box && box->parentWidget() ? box->parentWidget()->window() : nullptr;
    const std::array<WAITBOX*, 3> popups = {oBoxFehler, oBoxErfolg, oBoxHinweis};
    // A box owned by a popup does not make the popups transient for themselves; they get no owner
    // instead.
    if (std::find(popups.begin(), popups.end(), owner) != popups.end())
        owner = nullptr;
    // Skipping an unchanged owner avoids setting the hint on all three popups again for every box
    // event.
    if (owner == boxOwner_)
        return;
    boxOwner_ = owner;
    for (WAITBOX* popup : popups)
        setTransientFor(popup, owner);
}

// When DESTROY came during a call, the last call to leave deletes the object.
void DLGMSG::endCall()
{
    --calls_;
    if (destroyed_ && calls_ == 0)
        delete this;
}

DLGMSG& DLGMSG::HIDEFEHLER()
{
    if (oBoxFehler)
        oBoxFehler->hide();
    return *this;
}

DLGMSG& DLGMSG::HIDEERFOLG()
{
    if (oBoxErfolg)
        oBoxErfolg->hide();
    return *this;
}

DLGMSG& DLGMSG::HIDEHINWEIS()
{
    if (oBoxHinweis)
        oBoxHinweis->hide();
    return *this;
}

bool DLGMSG::STATUSFEHLER()
{
    return lFehlerGemeldet;
}

bool DLGMSG::STATUSFEHLER(bool status)
{
    lFehlerGemeldet = status;
    return lFehlerGemeldet;
}

void DLGMSG::DESTROY()
{
    // A second DESTROY is ignored.
    if (destroyed_)
        return;
    for (WAITBOX** box : {&oBoxFehler, &oBoxErfolg, &oBoxHinweis}) {
        if (*box)
            (*box)->DESTROY();
        *box = nullptr;
    }
    // Deleting the watchers removes their filters; a queued restack whose context is the deleted
    // watcher is dropped by Qt.
    delete watcher_;
    watcher_ = nullptr;
    delete boxWatcher_;
    boxWatcher_ = nullptr;
    boxOwner_ = nullptr;
    // A cleared order makes restackIfHeightsChanged return at once.
    order_ = {};
    aTexte.clear();
    if (goMsg == this)
        goMsg = nullptr;
    destroyed_ = true;
    // With a message call still on the stack, deletion waits for its endCall.
    if (calls_ == 0)
        delete this;
}
