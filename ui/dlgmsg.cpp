#include "ui/dlgmsg.h"

#include "appkit/beep.h"
#include "settings/globals.h"
#include "ui/msgpictures.h"
#include "ui/uimessages.h"
#include "ui/waitbox.h"

namespace {

std::string entry(const std::vector<std::string>& texts, std::size_t n)
{
    return n >= 1 && n <= texts.size() ? texts[n - 1] : std::string("-");
}

WAITBOX* makePopup(const std::string& caption, const QImage& picture)
{
    return new WAITBOX(nullptr, caption, std::nullopt, DLGMSG::kCountdown, DLGMSG::kTextWidth,
                       picture, true, true, true, DLGMSG::kMinimumTime);
}

// Puts a popup at (margin, y) on top without activating it; returns the y
// below it.
int place(WAITBOX* box, int y)
{
    box->move(DLGMSG::kScreenMargin, y);
    box->show();
    box->raise();
    return y + box->frameGeometry().height();
}

} // namespace

DLGMSG::DLGMSG()
{
    SPRACHE();
    cTextSprache = gcSprache;
    oBoxFehler = makePopup(entry(aTexte, kMsgErrorCaption), BMPFEHLER());
    oBoxErfolg = makePopup(entry(aTexte, kMsgSuccessCaption), BMPERFOLG());
    oBoxHinweis = makePopup(entry(aTexte, kMsgHintCaption), BMPHINWEIS());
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
    if (!box->isVisible() || text != last) {
        // May wait and run other handlers, also DESTROY or a newer message.
        const bool laidOut = box->SETTEXT(text);
        if (destroyed_) {
            endCall();
            return;
        }
        if (laidOut)
            last = text;
    }
    box->RESETTIMER();

    WAITBOX* order[3] = {};
    switch (kind) {
    case Kind::Error: order[0] = oBoxFehler, order[1] = oBoxErfolg, order[2] = oBoxHinweis; break;
    case Kind::Success: order[0] = oBoxErfolg, order[1] = oBoxHinweis, order[2] = oBoxFehler; break;
    case Kind::Hint: order[0] = oBoxHinweis, order[1] = oBoxErfolg, order[2] = oBoxFehler; break;
    }
    const bool visible1 = order[1]->isVisible();
    const bool visible2 = order[2]->isVisible();
    int y = place(order[0], kScreenMargin);
    if (visible1)
        y = place(order[1], y);
    if (visible2)
        place(order[2], y);

    TON(sound);
    if (kind == Kind::Error)
        lFehlerGemeldet = true;
    endCall();
}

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
    if (destroyed_)
        return;
    for (WAITBOX** box : {&oBoxFehler, &oBoxErfolg, &oBoxHinweis}) {
        if (*box)
            (*box)->DESTROY();
        *box = nullptr;
    }
    aTexte.clear();
    if (goMsg == this)
        goMsg = nullptr;
    destroyed_ = true;
    if (calls_ == 0)
        delete this;
}
