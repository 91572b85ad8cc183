/*
 * WINSHELL is the program's top window. Its constructor builds the status bar with its clock,
 * finds the language files, reads the settings, creates the message dialog and the menu, and
 * registers every command of shellCommands() by name. The data window reaches the shell through
 * ShellCalcServices, which forwards each call only while goShell is set. Closing runs closeEvent,
 * then QUERYCLOSE, then CLOSE, which saves the settings, destroys the data window and the message
 * dialog, clears the shared globals and quits. The language in gcSprache decides the texts in
 * aTexte, the menu texts and which web pages open.
 */
#include "ui/shell/winshell.h"

#include "appkit/resources.h"
#include "appkit/winfunc.h"
#include "lib/codepage.h"
#include "platform/fw/fw_windows.h"
#include "settings/globals.h"
#include "ui/calcwindow/dtacalcpar.h"
#include "ui/dlgmsg.h"
#include "ui/maker.h"
#include "ui/shell/aboutbox.h"
#include "ui/shell/coloursdialog.h"
#include "ui/shell/editordialog.h"
#include "ui/shell/greeting.h"
#include "ui/shell/languagedialog.h"
#include "ui/shell/languagefiles.h"
#include "ui/shell/placement.h"
#include "ui/shell/shellmenu.h"
#include "ui/shell/shelltexts.h"
#include "ui/statusbar2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QScrollArea>
#include <QTime>
#include <QTimer>

#include <optional>
#include <utility>

// aTexte is still empty while the members are built here; SPRACHE fills it as the constructor's
// last step.
WINSHELL::WINSHELL(QWidget* owner, ShellServices& services)
    : GTOPAPPWINDOW(owner), services_(services), profile_(services), printing_(services, aTexte),
      pictures_(services, aTexte), exit_(services, aTexte)
{
    setObjectName(QStringLiteral("WINSHELL"));
    // Set first, so calls that come through ShellCalcServices during construction already reach
    // this window.
    goShell = this;
    setWindowIcon(ICOAPP_VO());

    statusBar_ = new STATUSBAR2(this);
    setStatusBar(statusBar_);
    statusBar_->ERRORMESSAGEBEEP = false;
    statusBar_->TIMEOUT = 7;
    // The date and the clock; the date follows the calendar day, also when
    // the program runs past midnight.
    clockTick(QDateTime::currentDateTime());
    auto* clock = new QTimer(this);
    // clockTick runs once a second; it rewrites the date only when the text changes and the time
    // on every tick.
    connect(clock, &QTimer::timeout, this, [this] { clockTick(QDateTime::currentDateTime()); });
    clock->start(1000);

    // No maximise box (the window manager honours the hints only with
    // CustomizeWindowHint); where one is offered all the same, maximising
    // does nothing: the window keeps its size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    fw::refuseMaximised(this);

    // The default size must be set before PROFILLADEN, which falls back to it when no placement is
    // stored.
    nBreiteStd = 1107;
    nHoeheStd = 574;
    // Must come before PROFILLADEN: the language fallback there (SPRACHEZUWEISEN) chooses from
    // gaSprachen, which this fills.
    SPRACHENLADEN();
    // Fills startRefusals_, which SHOW reports only after the greeting has ended.
    PROFILLADEN();
    // A message dialog that already exists is kept rather than replaced.
    if (!goMsg)
        goMsg = new DLGMSG();
    // MenueTable must be filled before the menu is built from it, and before SPRACHE reads its
    // rows.
    SETMENUEITEMS();
    menu_ = new MENUEXTRA(this, MenueTable, 0, {}, {}, {}, 2);
    makeShellOptionsCheckable(*menu_);

    // Every command of the menu table reaches the method of its name.
    for (const ShellCommand& command : shellCommands())
        registerCommand(command.name, [this, run = command.run] { run(*this); });

    // Sets the check marks from the option globals that PROFILLADEN has just loaded.
    MENUESHELL();
    SPRACHE();
}

WINSHELL::~WINSHELL()
{
    // Clears the global only when it still points here, so a shell registered later is not unset.
    if (goShell == this)
        goShell = nullptr;
}

// ---- the commands and the data window's calls ------------------------------------------

namespace {

// Turns a parameterless member function into a plain function of the shell, so that it can go into
// the command table.
template <void (WINSHELL::*method)()>
void call(WINSHELL& shell)
{
    (shell.*method)();
}

} // namespace

std::vector<ShellCommand> shellCommands()
{
    return {
        {"PROSPRACHE", call<&WINSHELL::PROSPRACHE>},
        {"PROFARBENEINSTELLEN", call<&WINSHELL::PROFARBENEINSTELLEN>},
        {"PROEDITOREINSTELLEN", call<&WINSHELL::PROEDITOREINSTELLEN>},
        {"PRODRUCKEREINSTELLEN", [](WINSHELL& shell) { shell.PRODRUCKEREINSTELLEN(); }},
        {"PROTOOLTIPEINSTELLEN", call<&WINSHELL::PROTOOLTIPEINSTELLEN>},
        {"PROBEGRUESSUNG", call<&WINSHELL::PROBEGRUESSUNG>},
        {"PROENDENACHFRAGE", call<&WINSHELL::PROENDENACHFRAGE>},
        {"PROPROTOSICHERN", call<&WINSHELL::PROPROTOSICHERN>},
        {"PROBEENDEN", call<&WINSHELL::PROBEENDEN>},
        {"PRODRUCKENF", call<&WINSHELL::PRODRUCKENF>},
        {"PROSPEICHERNGIF", call<&WINSHELL::PROSPEICHERNGIF>},
        {"PROSPEICHERNBMP", call<&WINSHELL::PROSPEICHERNBMP>},
        {"PROMAPSERVICEGE", call<&WINSHELL::PROMAPSERVICEGE>},
        {"PRODATEIBEARBPROTO", call<&WINSHELL::PRODATEIBEARBPROTO>},
        {"HILNTV2CREATE", call<&WINSHELL::HILNTV2CREATE>},
        {"HILMODELLE", call<&WINSHELL::HILMODELLE>},
        {"HILMAPSERVICEHILFE", call<&WINSHELL::HILMAPSERVICEHILFE>},
        {"HILHANDBUCHINDEX", call<&WINSHELL::HILHANDBUCHINDEX>},
        {"HILSCHLAGWORT", call<&WINSHELL::HILSCHLAGWORT>},
        {"HILURHEBERHINWEIS", call<&WINSHELL::HILURHEBERHINWEIS>},
        {"WWWONLINEINFO", call<&WINSHELL::WWWONLINEINFO>},
        {"WWWFAQ", call<&WINSHELL::WWWFAQ>},
        {"WWWREFERENZ1", call<&WINSHELL::WWWREFERENZ1>},
        {"WWWREFERENZ2", call<&WINSHELL::WWWREFERENZ2>},
        {"WWWREFERENZ3", call<&WINSHELL::WWWREFERENZ3>},
        {"WWWHISTORIE", call<&WINSHELL::WWWHISTORIE>},
        {"PROMAPSERVICEINFO", call<&WINSHELL::PROMAPSERVICEINFO>},
    };
}

void ShellCalcServices::showHelp(const std::string& topic)
{
    // Without a shell, help is still shown through the base services.
    if (goShell)
        goShell->showHelpTopic(topic);
    else
        QtCalcServices::showHelp(topic);
}

void ShellCalcServices::aboutBox()
{
    // Without a shell the about box is not shown at all.
    if (goShell)
        goShell->HILURHEBERHINWEIS();
}

void ShellCalcServices::groupHelp(HelpGroup group)
{
    if (!goShell)
        return;
    // Each group opens its own help topic through the matching HIL method.
    switch (group) {
    case HelpGroup::Models: goShell->HILMODELLE(); break;
    case HelpGroup::Formats: goShell->HILFORMATE(); break;
    case HelpGroup::Limits: goShell->HILBEGRENZUNG(); break;
    case HelpGroup::Quality: goShell->HILQUALITAET(); break;
    case HelpGroup::Protocol: goShell->HILPROTOKOLL(); break;
    }
}

void ShellCalcServices::endProgram()
{
    if (goShell)
        goShell->PROBEENDEN();
}

void ShellCalcServices::setMenuEnabled(bool on)
{
    if (goShell)
        goShell->setMenuEnabled(on);
}

void ShellCalcServices::statusText(const std::string& text)
{
    if (goShell)
        goShell->statusText(text);
}

// ---- window ------------------------------------------------------------------

void WINSHELL::clockTick(const QDateTime& now)
{
    // Compared as text: at midnight, for example, "31.12.2024" becomes "01.01.2025" and is written
    // once; in the other ticks only the time changes.
    const std::string date = now.date().toString(QStringLiteral("dd.MM.yyyy")).toStdString();
    if (statusBar_->itemText("SB_DATE") != date)
        statusBar_->SETTEXT(date, "SB_DATE");
    statusBar_->SETTEXT(now.time().toString(QStringLiteral("HH:mm")).toStdString(), "SB_TIME");
}

int WINSHELL::greetingWait() const
{
    // The wait depends on whether the greeting option is on.
    return ::greetingWait(glBegruessung);
}

void WINSHELL::SHOW()
{
    show();
    setEnabled(false);
    // The window stays disabled while the greeting is shown; each pass runs events and pauses 100
    // ms. A wait of 3000 gives 30 passes (elapsed 1 to 2901), and a wait of 0 gives none.
    for (int elapsed = 1; elapsed <= greetingWait(); elapsed += 100) {
        services_.runPendingEventsUnthrottled();
        services_.pause(100);
    }
    setEnabled(true);
    if (startRefusals_.empty())
        return;
    // Deferred with a zero timer, so the refusals are said from the event loop after SHOW has
    // returned.
    QTimer::singleShot(0, this, [this] {
        // A message may wait and let other events run: the list is taken
        // first, and the window may end meanwhile.
        const std::vector<std::string> refusals = std::exchange(startRefusals_, {});
        const QPointer<WINSHELL> self(this);
        for (const std::string& refusal : refusals) {
            // Stops as soon as the window is gone or has been closed; refusals not yet said are
            // dropped.
            if (!self || closed_)
                return;
            services_.error(refusal);
        }
    });
}

void WINSHELL::PAINT()
{
    // The greeting is painted once only, and not while minimised, hidden or without graphics; a
    // later PAINT does nothing.
    if (isMinimized() || !isVisible() || !OGRAPHICS_ || greetingPainted_)
        return;
    greetingPainted_ = true;
    paintGreeting(*OGRAPHICS_, aTexte);
}

void WINSHELL::RESIZE()
{
    // Keeps the data window the size of the canvas on every resize, layout request and show.
    if (goCalcPar)
        goCalcPar->GROESSENEU(canvasWidget()->size());
}

void WINSHELL::hostForm(QWidget* form)
{
    auto* area = new QScrollArea(canvasWidget());
    area->setObjectName(QStringLiteral("FORMAREA"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The form fills the view and paints all of it; below its controls'
    // extent (and their margin on the right and at the bottom) it scrolls.
    const QRect extent = form->childrenRect();
    // Adds the controls' left and top offset once more on the right and at the bottom: controls
    // spanning x 10 to 409 give a minimum width of 420.
    form->setMinimumSize(extent.right() + 1 + extent.left(), extent.bottom() + 1 + extent.top());
    area->setWidget(form);
    area->setGeometry(canvasWidget()->rect());
    area->show();
}

void WINSHELL::ACTIVATE()
{
    // Qt gives the focus back to the control that had it; only a window
    // without a focused control gets it (no field is left on activation).
    QWidget* focus = QApplication::focusWidget();
    // The data window gets the focus only when the focus lies outside it.
    if (goCalcPar && (!focus || !goCalcPar->isAncestorOf(focus)))
        goCalcPar->setFocus();
}

void WINSHELL::resizeEvent(QResizeEvent* event)
{
    GTOPAPPWINDOW::resizeEvent(event);
    RESIZE();
}

bool WINSHELL::event(QEvent* event)
{
    // The base class handles the event first, and its result is returned unchanged.
    const bool result = GTOPAPPWINDOW::event(event);
    if (event->type() == QEvent::WindowActivate)
        ACTIVATE();
    else if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        RESIZE();
    return result;
}

bool WINSHELL::QUERYCLOSE()
{
    return exit_.queryClose(this);
}

void WINSHELL::CLOSE()
{
    // CLOSE runs once only; a later close event is then simply accepted.
    if (closed_)
        return;
    closed_ = true;
    // Both sections of the settings file are written: one refusal said.
    const EndOfRun end;
    // Saved first, while the position, the size and the globals still hold this run's values.
    PROFILSICHERN();
    if (goCalcPar) {
        // The global is cleared at once so that nothing reaches the data window any more;
        // deleteLater frees it only once control is back in the event loop.
        DTACALCPAR* data = goCalcPar;
        data->DESTROY();
        data->hide();
        data->deleteLater();
        goCalcPar = nullptr;
    }
    if (goMsg)
        goMsg->DESTROY();
    goMsg = nullptr;
    gaFarbPinsel = {};
    gaFarben = {};
    gaFarbenStd = {};
    MenueTable.clear();
    aTexte.clear();
    // Quitting comes last, after every shared global has been released.
    services_.quit();
}

void WINSHELL::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        event->accept();
        return;
    }
    // A second close request while the first one's questions are shown is
    // ignored. A running task keeps the program open, and the hint popup
    // says why (it does not stop the run, as a modal box would).
    if (closing_) {
        event->ignore();
        return;
    }
    if (goCalcPar && !goCalcPar->canClose()) {
        event->ignore();
        services_.hint(msg(ShellMessage::RunInProgress), "SystemExclamation");
        return;
    }
    // Marks the questions as running, so that a close request arriving while they are shown is
    // ignored by the check above.
    closing_ = true;
    const bool yes = QUERYCLOSE();
    closing_ = false;
    if (!yes) {
        event->ignore();
        return;
    }
    CLOSE();
    event->accept();
}

void WINSHELL::PROBEENDEN()
{
    // Goes through closeEvent, so the menu's exit asks the same questions as the window's close
    // button.
    close();
}

std::string WINSHELL::msg(ShellMessage n) const
{
    return shellMessage(aTexte, n);
}

void WINSHELL::setMenuEnabled(bool on)
{
    // The menu may not exist yet, since calls can come through ShellCalcServices before it is
    // built.
    if (!menu_)
        return;
    if (on)
        menu_->ENABLEALLITEMS();
    else
        menu_->DISABLEALLITEMS();
}

void WINSHELL::statusText(const std::string& text)
{
    if (statusBar_)
        statusBar_->SETMESSAGE(text, 1);
}

// ---- settings ------------------------------------------------------------------

WINSHELL& WINSHELL::PROFILLADEN()
{
    // The stored placement comes back as text; refusals go to startRefusals_ to be said once the
    // window is up.
    const std::string placement =
        profile_.load([this] { return SPRACHEZUWEISEN(); }, startRefusals_);
    const QSize defaultSize(static_cast<int>(nBreiteStd), static_cast<int>(nHoeheStd));
    // The frame is known only once the window is shown: then the window is
    // kept on its screen again, frame included.
    const QRect placed =
        placementFromText(placement, defaultSize, availableScreens(), fw::outerSize(this) - size());
    resize(placed.size());
    move(placed.topLeft());
    // Keeps the window on its screen again after the move.
    keepWindowOnItsScreen(this);
    return *this;
}

void WINSHELL::PROFILSICHERN()
{
    std::optional<std::string> placement;
    // A minimised window passes no placement, so no Ansicht value is written.
    if (!isMinimized())
        placement = placementText(pos(), size());
    profile_.save(placement);
}

void WINSHELL::MENUESHELL()
{
    checkShellOptions(*menu_);
}

void WINSHELL::PROTOOLTIPEINSTELLEN()
{
    // The data window is told at once, so the new tooltip option applies without a restart.
    toggleShellOption(*menu_, glTooltip, "MENUE1_1_5");
    if (goCalcPar)
        goCalcPar->TOOLTIPNEU();
}
void WINSHELL::PROBEGRUESSUNG()
{
    toggleShellOption(*menu_, glBegruessung, "MENUE1_1_6");
}
void WINSHELL::PROENDENACHFRAGE()
{
    toggleShellOption(*menu_, glEndeNachfrage, "MENUE1_1_7");
}
void WINSHELL::PROPROTOSICHERN()
{
    toggleShellOption(*menu_, glProtoSichern, "MENUE1_1_10");
}

// ---- menu table and commands --------------------------------------------------------

void WINSHELL::SETMENUEITEMS()
{
    MenueTable = shellMenuTable();
}

void WINSHELL::help(const std::string& topic)
{
    services_.showHelp(topic);
}
void WINSHELL::showHelpTopic(const std::string& keyword)
{
    help(keyword);
}
void WINSHELL::HILHANDBUCHINDEX()
{
    help("contents");
}
void WINSHELL::HILSCHLAGWORT()
{
    help("index");
}
void WINSHELL::HILNTV2CREATE()
{
    help("a_ntv2erzeugen");
}
void WINSHELL::HILMODELLE()
{
    help("a_modelle");
}
void WINSHELL::HILFORMATE()
{
    help("a_formate");
}
void WINSHELL::HILBEGRENZUNG()
{
    help("a_begrenzungen");
}
void WINSHELL::HILQUALITAET()
{
    help("a_qualitaet");
}
void WINSHELL::HILPROTOKOLL()
{
    help("a_protokoll");
}
void WINSHELL::HILMAPSERVICEHILFE()
{
    help("a_kartendienst");
}

void WINSHELL::HILURHEBERHINWEIS()
{
    DLGURHEBER dialog(this, services_);
    services_.runDialog(dialog);
}

void WINSHELL::PROFARBENEINSTELLEN()
{
    DLGFARBEN dialog(this, services_);
    services_.runDialog(dialog);
}

void WINSHELL::PROEDITOREINSTELLEN()
{
    DLGEDITOR dialog(this, services_);
    services_.runDialog(dialog);
}

void WINSHELL::PROMAPSERVICEGE()
{
    if (goCalcPar)
        goCalcPar->PROMAPSERVICEGE();
}

void WINSHELL::PRODATEIBEARBPROTO()
{
    if (goCalcPar)
        goCalcPar->BUTEDITPROTODATEI();
}

void WINSHELL::PROMAPSERVICEINFO()
{
    if (goCalcPar)
        goCalcPar->BUTMAPSERVICEINFO();
}

void WINSHELL::OPENURL(const std::string& url)
{
    // An empty address opens the home page: German when gcSprache is "ger", English for every
    // other language.
    if (!url.empty())
        services_.openUrlOrSay(url);
    else
        maker::open(services_, maker::page(gcSprache == "ger" ? "home.de.htm" : "home.en.htm"),
                    maker::kWebKey);
}

void WINSHELL::webPage(const char* german, const char* english)
{
    // Any language other than "ger" gets the English page.
    maker::open(services_, maker::page(gcSprache == "ger" ? german : english), maker::kWebKey);
}

void WINSHELL::WWWONLINEINFO()
{
    webPage("lattisculpt_d.html", "lattisculpt_e.html");
}
void WINSHELL::WWWFAQ()
{
    webPage("faq_d.html#lattisculpt", "faq_e.html#lattisculpt");
}
void WINSHELL::WWWREFERENZ1()
{
    webPage("referenz1_d.html", "referenz1_e.html");
}
void WINSHELL::WWWREFERENZ2()
{
    // This reference always opens the same address, whatever the language.
    maker::open(services_, maker::paperAddress(), maker::kPaperKey);
}
void WINSHELL::WWWREFERENZ3()
{
    webPage("referenz3_d.html", "referenz3_e.html");
}
void WINSHELL::WWWHISTORIE()
{
    webPage("history_d.pdf", "history_e.pdf");
}

// ---- languages -------------------------------------------------------------------------

WINSHELL& WINSHELL::SPRACHENLADEN()
{
    // Looks for the language files in gcPfadProgData, using the system's ANSI code page.
    gaSprachen = findLanguageFiles(gcPfadProgData, lsx::ansiCodePage());
    return *this;
}

std::string WINSHELL::SPRACHEZUWEISEN() const
{
    // Chooses from the languages found, using the user's and the system's default language ids.
    return defaultLanguageCode(gaSprachen, lsx::userDefaultLangId(), lsx::systemDefaultLangId());
}

WINSHELL& WINSHELL::SPRACHE()
{
    // Reloads the shell's texts in the language of gcSprache.
    aTexte = GETSPRACHFILETEXT("WINSHELL");
    setWindowTitle(QString::fromStdString(gcProgramm + " " + gcVersion));
    std::vector<std::string> rows;
    for (const MenuRow& row : MenueTable)
        rows.push_back(row.size() > 1 && !row[0].isNumber() ? row[1].text : std::string());
    if (menu_) {
        MenuTexts texts;
        for (auto& entry : GETSPRACHFILEMENUE("WINSHELL", rows))
            texts.push_back(entry);
        menu_->SPRACHEARRAY(texts);
    }
    return *this;
}

void WINSHELL::PROSPRACHE()
{
    DLGSPRACHE dialog(this, services_);
    services_.runDialog(dialog);
    // Nothing happens when the dialog is cancelled or the same language is chosen again.
    if (dialog.result() != 0 && dialog.CSPRACHE() != gcSprache) {
        gcSprache = dialog.CSPRACHE();
        // Changes the shell, then the message dialog, then the data window, then the help, so that
        // all of them follow the new language.
        SPRACHE();
        if (goMsg)
            goMsg->SPRACHE();
        if (goCalcPar)
            goCalcPar->SPRACHE();
        services_.helpFollowsLanguage();
    }
}

// ---- printing and pictures ----------------------------------------------------------------

void WINSHELL::PRODRUCKENF()
{
    // Printing needs the data window; without it the command does nothing.
    if (goCalcPar)
        printing_.printWindow(this, *goCalcPar);
}

bool WINSHELL::PRODRUCKEREINSTELLEN(bool hint)
{
    return printing_.setup(this, hint);
}

std::string WINSHELL::GETFOLDER()
{
    return pictures_.chooseFolder(this);
}

void WINSHELL::savePicture(const char* extension)
{
    // Saving a picture likewise needs the data window; the extension picks the picture format.
    if (goCalcPar)
        pictures_.save(*this, *goCalcPar, extension);
}

void WINSHELL::PROSPEICHERNBMP()
{
    savePicture(".bmp");
}
void WINSHELL::PROSPEICHERNGIF()
{
    savePicture(".gif");
}
