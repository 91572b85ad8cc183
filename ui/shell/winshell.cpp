#include "ui/shell/winshell.h"

#include "appkit/resources.h"
#include "appkit/winfunc.h"
#include "engine/messages.h"
#include "graphics/pictures/windowpicture.h"
#include "lib/codepage.h"
#include "lib/filedir.h"
#include "lib/ini.h"
#include "lib/text.h"
#include "settings/globals.h"
#include "ui/calcwindow/dtacalcpar.h"
#include "ui/launcher.h"
#include "ui/dlgmsg.h"
#include "ui/maker.h"
#include "ui/shell/dialogs.h"
#include "ui/statusbar2.h"
#include "ui/uimessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>

namespace fs = std::filesystem;

namespace {

constexpr const char* kConfig = "Config";

std::string digits(long long value, int width)
{
    std::string s = std::to_string(std::max(0LL, value));
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

// A fixed-width slice of digits as its number; blanks around it are
// ignored, anything else reads as 0.
int sliceNumber(const std::string& text, std::size_t from, std::size_t length)
{
    if (from >= text.size())
        return 0;
    std::string s = text.substr(from, length);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    if (s.empty() || s.size() > 9 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(s);
}

std::string flag(bool on)
{
    return on ? "T" : "F";
}
bool readFlag(const std::string& value)
{
    return value.empty() || value == "T";
}

std::string folderWithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// The shell's menu, row by row: a popup (key, name, position), a separator
// or a command (key, the name of the method it runs, the method, and its
// accelerator). The menu table and the command registrations both come from
// these rows; a command without a menu row is registered only.
struct ShellMenuEntry {
    enum Kind { Separator, Popup, Command, Unlisted } kind = Separator;
    const char* key = nullptr;
    const char* name = nullptr;
    void (*run)(WINSHELL&) = nullptr;
    int position = 0;
    int virtualKey = -1;
    int modifiers = -1;
    const char* keyText = "";
};

template <void (WINSHELL::*method)()>
void call(WINSHELL& shell)
{
    (shell.*method)();
}

constexpr int kCtrl = 8;
constexpr int kKeyB = 0x42;
constexpr int kKeyF1 = 0x70;

ShellMenuEntry popup(const char* key, const char* name, int position)
{
    return {ShellMenuEntry::Popup, key, name, nullptr, position};
}
ShellMenuEntry command(const char* key, const char* name, void (*run)(WINSHELL&),
                       int virtualKey = -1, int modifiers = -1, const char* keyText = "")
{
    return {ShellMenuEntry::Command, key, name, run, 0, virtualKey, modifiers, keyText};
}
ShellMenuEntry unlisted(const char* name, void (*run)(WINSHELL&))
{
    return {ShellMenuEntry::Unlisted, nullptr, name, run};
}
constexpr ShellMenuEntry kSeparator{};

const ShellMenuEntry kShellMenu[] = {
    popup("MENUE1_1", "PROGRAMM", 0),
    command("MENUE1_1_1", "PROSPRACHE", call<&WINSHELL::PROSPRACHE>),
    kSeparator,
    command("MENUE1_1_3", "PROFARBENEINSTELLEN", call<&WINSHELL::PROFARBENEINSTELLEN>),
    command("MENUE1_1_4", "PROEDITOREINSTELLEN", call<&WINSHELL::PROEDITOREINSTELLEN>),
    command("MENUE1_1_2", "PRODRUCKEREINSTELLEN",
            [](WINSHELL& shell) { shell.PRODRUCKEREINSTELLEN(); }),
    command("MENUE1_1_5", "PROTOOLTIPEINSTELLEN", call<&WINSHELL::PROTOOLTIPEINSTELLEN>),
    kSeparator,
    command("MENUE1_1_6", "PROBEGRUESSUNG", call<&WINSHELL::PROBEGRUESSUNG>),
    command("MENUE1_1_7", "PROENDENACHFRAGE", call<&WINSHELL::PROENDENACHFRAGE>),
    kSeparator,
    command("MENUE1_1_10", "PROPROTOSICHERN", call<&WINSHELL::PROPROTOSICHERN>),
    command("MENUE1_1_9", "PROBEENDEN", call<&WINSHELL::PROBEENDEN>, kKeyB, kCtrl, "Ctrl+B"),
    popup("MENUE1_2", "AKTIONEN", 1),
    command("MENUE1_2_2", "PRODRUCKENF", call<&WINSHELL::PRODRUCKENF>),
    command("MENUE1_2_3", "PROSPEICHERNGIF", call<&WINSHELL::PROSPEICHERNGIF>),
    command("MENUE1_2_4", "PROSPEICHERNBMP", call<&WINSHELL::PROSPEICHERNBMP>),
    command("MENUE1_2_5", "PROMAPSERVICEGE", call<&WINSHELL::PROMAPSERVICEGE>),
    command("MENUE1_2_6", "PRODATEIBEARBPROTO", call<&WINSHELL::PRODATEIBEARBPROTO>),
    popup("MENUE1_3", "HILFE", 2),
    command("MENUE1_3_1", "HILNTV2CREATE", call<&WINSHELL::HILNTV2CREATE>),
    command("MENUE1_3_6", "HILMODELLE", call<&WINSHELL::HILMODELLE>),
    command("MENUE1_3_2", "HILMAPSERVICEHILFE", call<&WINSHELL::HILMAPSERVICEHILFE>),
    kSeparator,
    command("MENUE1_3_3", "HILHANDBUCHINDEX", call<&WINSHELL::HILHANDBUCHINDEX>, kKeyF1, 0, "F1"),
    command("MENUE1_3_4", "HILSCHLAGWORT", call<&WINSHELL::HILSCHLAGWORT>, kKeyF1, kCtrl,
            "Ctrl+F1"),
    kSeparator,
    command("MENUE1_3_5", "HILURHEBERHINWEIS", call<&WINSHELL::HILURHEBERHINWEIS>),
    popup("MENUE1_4", "WWW", 3),
    command("MENUE1_4_1", "WWWONLINEINFO", call<&WINSHELL::WWWONLINEINFO>),
    command("MENUE1_4_2", "WWWFAQ", call<&WINSHELL::WWWFAQ>),
    command("MENUE1_4_3", "WWWREFERENZ1", call<&WINSHELL::WWWREFERENZ1>),
    command("MENUE1_4_4", "WWWREFERENZ2", call<&WINSHELL::WWWREFERENZ2>),
    command("MENUE1_4_7", "WWWREFERENZ3", call<&WINSHELL::WWWREFERENZ3>),
    kSeparator,
    command("MENUE1_4_5", "WWWHISTORIE", call<&WINSHELL::WWWHISTORIE>),
    unlisted("PROMAPSERVICEINFO", call<&WINSHELL::PROMAPSERVICEINFO>),
};

} // namespace

WINSHELL::WINSHELL(QWidget* owner, ShellServices& services)
    : GTOPAPPWINDOW(owner), services_(services)
{
    setObjectName(QStringLiteral("WINSHELL"));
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
    connect(clock, &QTimer::timeout, this, [this] { clockTick(QDateTime::currentDateTime()); });
    clock->start(1000);

    // No maximise box (the window manager honours the hints only with
    // CustomizeWindowHint); where one is offered all the same, maximising
    // does nothing: the window keeps its size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    fw::refuseMaximised(this);

    nBreiteStd = 1107;
    nHoeheStd = 574;
    SPRACHENLADEN();
    PROFILLADEN();
    if (!goMsg)
        goMsg = new DLGMSG();
    SETMENUEITEMS();
    menu_ = new MENUEXTRA(this, MenueTable, 0, {}, {}, {}, 2);

    // Every command of the menu table reaches the method of its name.
    for (const ShellMenuEntry& entry : kShellMenu)
        if (entry.run)
            registerCommand(entry.name, [this, run = entry.run] { run(*this); });

    MENUESHELL();
    SPRACHE();
}

WINSHELL::~WINSHELL()
{
    if (goShell == this)
        goShell = nullptr;
}

// ---- window ------------------------------------------------------------------

void WINSHELL::clockTick(const QDateTime& now)
{
    const std::string date = now.date().toString(QStringLiteral("dd.MM.yyyy")).toStdString();
    if (statusBar_->itemText("SB_DATE") != date)
        statusBar_->SETTEXT(date, "SB_DATE");
    statusBar_->SETTEXT(now.time().toString(QStringLiteral("HH:mm")).toStdString(), "SB_TIME");
}

int WINSHELL::greetingWait() const
{
    return glBegruessung ? 4000 : 500;
}

void WINSHELL::SHOW()
{
    show();
    setEnabled(false);
    for (int elapsed = 1; elapsed <= greetingWait(); elapsed += 100) {
        services_.runPendingEvents();
        services_.pause(100);
    }
    setEnabled(true);
}

void WINSHELL::PAINT()
{
    if (isMinimized() || !isVisible() || !OGRAPHICS_ || greetingPainted_)
        return;
    greetingPainted_ = true;
    GRAPHICS& g = *OGRAPHICS_;
    const auto& background = gaFarbenStd[3];
    g.SETBACKGROUNDCOLOR(background ? QColor(background->red, background->green, background->blue)
                                    : QColor(153, 204, 153));
    g.SETGRADIENTCOLOR(16);
    g.PAINTSPOTCANVAS(10.0, 7);
    const double w = static_cast<std::uint16_t>(g.GETDEVICEWIDTH());
    const double h = static_cast<std::uint16_t>(g.GETDEVICEHEIGHT());
    g.SETWORLDORIGIN(static_cast<int>(w) / 2, static_cast<int>(h) / 2);
    g.SETSTRINGFONT("Arial", 30.0, 90.0, 2, 0, 0.0);
    g.SETSTRINGCOLOR(15);
    g.SETSTRINGSHADOW(6, 16, 7);
    g.PAINTSTRINGSHADOW(0, 0.3 * h, "Lattisculpt", 10);
    g.SETSTRINGFONT("Arial", 15.0, 45.0, 0, 0, 0.0);
    g.SETSTRINGSHADOW(4, 16, 7);
    g.PAINTSTRINGSHADOW(0, 0.1 * h, msg(kMsgGreetingLine1), 10);
    g.PAINTSTRINGSHADOW(0, 0.0 * h, msg(kMsgGreetingLine2), 10);
    g.PAINTSTRINGSHADOW(0, -0.1 * h, msg(kMsgGreetingLine3), 10);
    g.SETWORLDORIGIN(0.95 * w, 0.1 * h);
    g.SETSTRINGCOLOR(15);
    g.SETSTRINGSHADOW(3, 16, 7);
    g.SETSTRINGFONT("Arial", 10.0, 30.0, 0, 0, 0.0);
    g.PAINTSTRINGSHADOW(0, 0, maker::kCompanyLine, 6);
}

void WINSHELL::RESIZE()
{
    if (goCalcPar)
        goCalcPar->GROESSENEU(canvasWidget()->size());
}

void WINSHELL::ACTIVATE()
{
    // Qt gives the focus back to the control that had it; only a window
    // without a focused control gets it (no field is left on activation).
    QWidget* focus = QApplication::focusWidget();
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
    const bool result = GTOPAPPWINDOW::event(event);
    if (event->type() == QEvent::WindowActivate)
        ACTIVATE();
    else if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        RESIZE();
    return result;
}

std::string WINSHELL::protocolFile()
{
    return protocolFolder() + "protocol_lsx.log";
}

std::string WINSHELL::protocolCopyName()
{
    const QDateTime now = QDateTime::currentDateTime();
    return protocolFolder() + "protocol_lsx_" +
           now.toString(QStringLiteral("yyyyMMddHHmm")).toStdString() + ".log";
}

void WINSHELL::copyProtocol()
{
    // The copy keeps the chosen name exactly; a failed copy is reported and
    // offered again, so the protocol is not lost at the next start.
    std::string proposal = protocolCopyName();
    for (;;) {
        UiServices::FileDialog dialog;
        dialog.save = true;
        dialog.overwritePrompt = true;
        dialog.caption = gcProgramm;
        dialog.folder = protocolFolder();
        dialog.name = proposal;
        dialog.filters = {{"*.log", "Log files"}, {"*.txt", "Text files"}, {"*", "All files"}};
        const std::string chosen = services_.chooseFile(this, dialog);
        if (chosen.empty())
            return;
        std::error_code ec;
        fs::copy_file(protocolFile(), chosen, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            return;
        services_.error(lsx::fileFailure(chosen, msg(kMsgProtocolCopyFailed), ec.value()));
        if (!services_.askYesNo(this, gcProgramm, msg(kMsgKeepProtocolCopy)))
            return;
        proposal = chosen;
    }
}

bool WINSHELL::QUERYCLOSE()
{
    bool result = true;
    if (glEndeNachfrage && !services_.askYesNo(this, gcProgramm, msg(kMsgExitQuestion)))
        result = false;
    if (result && glProtoSichern && glProtoGeschrieben && FFILE(protocolFile()) &&
        services_.askYesNo(this, gcProgramm, msg(kMsgKeepProtocolCopy)))
        copyProtocol();
    return result;
}

void WINSHELL::CLOSE()
{
    if (closed_)
        return;
    closed_ = true;
    PROFILSICHERN();
    if (goCalcPar) {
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
    services_.quit();
}

void WINSHELL::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        event->accept();
        return;
    }
    // A running task keeps the program open; a second close request while
    // the first one's questions are shown is ignored.
    if (closing_ || (goCalcPar && !goCalcPar->canClose())) {
        event->ignore();
        return;
    }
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
    close();
}

std::string WINSHELL::msg(int n) const
{
    if (n < 1 || static_cast<std::size_t>(n) > aTexte.size())
        return {};
    return aTexte[static_cast<std::size_t>(n - 1)];
}

void WINSHELL::setMenuEnabled(bool on)
{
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
    const std::string ini = programIniFile();
    // 1. Placement: origin and client size, kept on the screen.
    const std::string placement = GETINISTRING(kConfig, "Ansicht", ini);
    int x = 50, y = 50, width = static_cast<int>(nBreiteStd), height = static_cast<int>(nHoeheStd);
    if (!placement.empty()) {
        x = sliceNumber(placement, 0, 5);
        y = sliceNumber(placement, 5, 5);
        width = sliceNumber(placement, 10, 5);
        height = sliceNumber(placement, 15, 5);
    }
    QRect screen(0, 0, 1920, 1080);
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->availableGeometry();
    width = std::clamp(width, 100, std::max(100, screen.width()));
    height = std::clamp(height, 100, std::max(100, screen.height()));
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - width));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - height));
    resize(width, height);
    move(x, y);

    // 2. Language.
    const std::string language = GETINISTRING(kConfig, "Sprache", ini);
    gcSprache = (!language.empty() && ISSPRACHE(language)) ? language : SPRACHEZUWEISEN();

    // 3-6. Colours.
    gaFarbenStd = {WindowColour{220, 250, 235}, WindowColour{255, 225, 225},
                   WindowColour{240, 225, 255}, WindowColour{153, 204, 153},
                   WindowColour{222, 240, 222}};
    const std::string colours = GETINISTRING(kConfig, "Farben", ini);
    for (std::size_t k = 0; k < 5; ++k) {
        if (colours.size() > 44) {
            const std::size_t at = 9 * k;
            gaFarben[k] = WindowColour{static_cast<std::uint8_t>(sliceNumber(colours, at, 3)),
                                       static_cast<std::uint8_t>(sliceNumber(colours, at + 3, 3)),
                                       static_cast<std::uint8_t>(sliceNumber(colours, at + 6, 3))};
        } else {
            gaFarben[k] = gaFarbenStd[k];
        }
    }
    gaFarbPinsel = gaFarben;
    gcFarben = colours;

    // 7. Gradient.
    const std::string gradient = GETINISTRING(kConfig, "Gradient", ini);
    gnGradient = gradient.empty() ? 15 : sliceNumber(gradient, 0, gradient.size());
    const std::string gradDir = GETINISTRING(kConfig, "GradDir", ini);
    gnGradDir = gradDir.empty() ? 7 : sliceNumber(gradDir, 0, gradDir.size());

    // 8. Options.
    glTooltip = readFlag(GETINISTRING(kConfig, "Tooltip", ini));
    glBegruessung = readFlag(GETINISTRING(kConfig, "Begruessung", ini));
    glEndeNachfrage = readFlag(GETINISTRING(kConfig, "EndeNachfrage", ini));
    glProtoSichern = readFlag(GETINISTRING(kConfig, "ProtoSichern", ini));

    // 9. Folders.
    const auto folder = [&](const char* key) {
        const std::string value = GETINISTRING(kConfig, key, ini);
        return (!value.empty() && ISDIR(value)) ? value : userDataFolder();
    };
    gcPfadProto = folder("DateiPfadP");
    gcPfadExtern = folder("DateiPfadX");
    gcPfadKonfig = folder("DateiPfadK");

    // 10. Text editor.
    const std::string editor = GETINISTRING(kConfig, "TextEditor", ini);
    // A path, or a program with its arguments ("gedit --new-window").
    gcTextEditor =
        (!editor.empty() && (ISDIR(editor) || editorExists(editor))) ? editor : std::string();
    return *this;
}

void WINSHELL::PROFILSICHERN()
{
    const std::string ini = programIniFile();
    lsx::IniValues values = {{"Farben", gcFarben},
                             {"Gradient", digits(gnGradient, 3)},
                             {"GradDir", digits(gnGradDir, 3)}};
    if (!isMinimized()) {
        const QPoint origin = pos();
        const QSize client = size();
        values.emplace_back("Ansicht", digits(origin.x(), 5) + digits(origin.y(), 5) +
                                           digits(client.width(), 5) + digits(client.height(), 5));
    }
    values.insert(values.end(), {{"Sprache", gcSprache},
                                 {"Tooltip", flag(glTooltip)},
                                 {"Begruessung", flag(glBegruessung)},
                                 {"EndeNachfrage", flag(glEndeNachfrage)},
                                 {"ProtoSichern", flag(glProtoSichern)},
                                 {"DateiPfadP", gcPfadProto},
                                 {"DateiPfadX", gcPfadExtern},
                                 {"DateiPfadK", gcPfadKonfig},
                                 {"TextEditor", gcTextEditor}});
    // One replacement of the file: a failure or a kill leaves the old
    // settings whole. The program is ending, so the failure is said in a
    // box that waits for the user, in the data window's words.
    const int error = lsx::writeIniValuesError(kConfig, values, ini);
    if (error == 0)
        return;
    services_.errorBox(gcProgramm, settingsNotWritten(ini, error));
}

std::string WINSHELL::settingsNotWritten(const std::string& file, int error)
{
    const auto texts = GETSPRACHFILETEXT("DTACALCPAR");
    const std::size_t index = static_cast<std::size_t>(CalcMessage::kMsgCannotCreateOrOpen) - 1;
    return lsx::fileFailure(file, index < texts.size() ? texts[index] : "", error);
}

void WINSHELL::MENUESHELL()
{
    const std::pair<bool, const char*> items[] = {{glTooltip, "MENUE1_1_5"},
                                                  {glBegruessung, "MENUE1_1_6"},
                                                  {glEndeNachfrage, "MENUE1_1_7"},
                                                  {glProtoSichern, "MENUE1_1_10"}};
    for (const auto& [on, key] : items)
        if (on)
            menu_->CHECKITEM(MenuCell::symbol(key));
}

namespace {
void toggle(MENUEXTRA* menu, bool& option, const char* key)
{
    if (option)
        menu->UNCHECKITEM(MenuCell::symbol(key));
    else
        menu->CHECKITEM(MenuCell::symbol(key));
    option = !option;
}
} // namespace

void WINSHELL::PROTOOLTIPEINSTELLEN()
{
    toggle(menu_, glTooltip, "MENUE1_1_5");
    if (goCalcPar)
        goCalcPar->TOOLTIPNEU();
}
void WINSHELL::PROBEGRUESSUNG()
{
    toggle(menu_, glBegruessung, "MENUE1_1_6");
}
void WINSHELL::PROENDENACHFRAGE()
{
    toggle(menu_, glEndeNachfrage, "MENUE1_1_7");
}
void WINSHELL::PROPROTOSICHERN()
{
    toggle(menu_, glProtoSichern, "MENUE1_1_10");
}

// ---- menu table and commands --------------------------------------------------------

void WINSHELL::SETMENUEITEMS()
{
    MenueTable.clear();
    for (const ShellMenuEntry& entry : kShellMenu) {
        if (entry.kind == ShellMenuEntry::Separator)
            MenueTable.push_back(menuSeparator());
        else if (entry.kind == ShellMenuEntry::Popup)
            MenueTable.push_back(menuPopup(entry.key, entry.name, entry.position));
        else if (entry.kind == ShellMenuEntry::Command)
            MenueTable.push_back(menuCommand(entry.key, entry.name, false, false, entry.virtualKey,
                                             entry.modifiers, entry.keyText));
    }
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
void WINSHELL::HILMAPSERVICEHILFE()
{
    help("a_kartendienst");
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
    if (!url.empty())
        services_.openUrlOrSay(url);
    else
        maker::open(services_, maker::page(gcSprache == "ger" ? "home.de.htm" : "home.en.htm"),
                    maker::kWebKey);
}

void WINSHELL::webPage(const char* german, const char* english)
{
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
    gaSprachen.clear();
    static const std::regex pattern("lsx_...\\.lng");
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(gcPfadProgData, ec)) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, pattern) && entry.is_regular_file(ec))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    const unsigned acp = lsx::ansiCodePage();
    for (const std::string& name : names) {
        LanguageRow row;
        row.path = gcPfadProgData + name;
        std::string code = GETINISTRING("LANGUAGE", "LANG_ISO", row.path);
        if (code.empty())
            code = name.substr(4, 3);
        row.code = lsx::asciiLower(code);
        row.helpVariant = code == "ger" ? 1 : 2;
        row.name = GETINISTRING("LANGUAGE", "LANG_TEXT", row.path);
        if (row.name.empty())
            continue;
        row.codepage = 0;
        const int file =
            sliceNumber(GETINISTRING("LANGUAGE", "LANG_CODEPAGE_FILE", row.path), 0, 9);
        if (file > 0 && lsx::isValidCodePage(file) && static_cast<unsigned>(file) != acp)
            row.codepage = static_cast<unsigned>(file);
        const int comp =
            sliceNumber(GETINISTRING("LANGUAGE", "LANG_CODEPAGE_COMP", row.path), 0, 9);
        row.codePageWarning = !(comp > 0 && static_cast<unsigned>(comp) == acp);
        gaSprachen.push_back(row);
    }
    if (gaSprachen.empty())
        gaSprachen.push_back(
            {"???", 2, gcPfadProgData + "lsx_???.lng", "No language files found", 0, false});
    return *this;
}

std::string WINSHELL::SPRACHEZUWEISEN() const
{
    return defaultLanguageCode(gaSprachen, lsx::userDefaultLangId(), lsx::systemDefaultLangId());
}

WINSHELL& WINSHELL::SPRACHE()
{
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
    if (dialog.result() != 0 && dialog.CSPRACHE() != gcSprache) {
        gcSprache = dialog.CSPRACHE();
        SPRACHE();
        if (goMsg)
            goMsg->SPRACHE();
        if (goCalcPar)
            goCalcPar->SPRACHE();
        services_.helpFollowsLanguage();
    }
}

// ---- printing and pictures ----------------------------------------------------------------

bool WINSHELL::printDataWindow(const PrintingDevice& device, std::string& error)
{
    if (!goCalcPar) {
        error = "no data window";
        return false;
    }
    if (!services_.printerUsable(device)) {
        error = msg(kMsgPrinterUnusable);
        return false;
    }
    PrintJob job(device, QString::fromStdString(gcProgramm + " " + gcVersion));
    QPainter painter;
    if (!job.paintDevice() || !painter.begin(job.paintDevice())) {
        error = msg(kMsgPrinterUnusable);
        return false;
    }
    // The window is drawn at the printer's resolution (its texts and lines
    // by the printer, its pictures without lossy compression), as large as
    // the printable area allows with its aspect kept, centred at the top.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const QSize window = goCalcPar->size();
    const QSize area = job.paintRect().size();
    const QSize fitted = window.scaled(area, Qt::KeepAspectRatio);
    const double scale = static_cast<double>(fitted.width()) / std::max(window.width(), 1);
    for (int copy = 0; copy < job.copiesToPaint(); ++copy) {
        if (copy > 0)
            job.newPage();
        painter.save();
        painter.translate((area.width() - fitted.width()) / 2.0, 0.0);
        painter.scale(scale, scale);
        // What lies outside the window (controls past its edge) is not
        // printed, as it is not seen.
        painter.setClipRect(QRect(QPoint(0, 0), window));
        goCalcPar->render(&painter, QPoint(), QRegion(),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter.restore();
    }
    if (job.finish(painter.end()))
        return true;
    error = device.pdfFile.isEmpty()
                ? job.error().toStdString()
                : device.pdfFile.toStdString() + ": " + msg(kMsgPrintoutNotWritten) + " (" +
                      job.reason().toStdString() + ")";
    return false;
}

void WINSHELL::PRODRUCKENF()
{
    if (!goCalcPar)
        return;
    const std::string question =
        lsx::replaceAll(msg(kMsgPrintQuestion), "#", gcProgramm + " " + gcVersion);
    if (!services_.askYesNo(this, gcProgramm, question))
        return;
    if (!services_.printerUsable(printer_)) {
        services_.error(msg(kMsgPrinterUnusable));
        return;
    }
    // Printing into a PDF file asks for the file, as a PDF printer does:
    // through the print dialog, which keeps its choices for the run.
    // Cancelled, nothing is printed.
    if (services_.printsToPdf(printer_)) {
        PrintingDevice chosen = printer_;
        if (!services_.printerSetup(this, chosen))
            return;
        printer_ = chosen;
    }
    goCalcPar->raise();
    services_.runPendingEvents();
    std::string error;
    if (!printDataWindow(printer_, error))
        services_.error(error);
}

bool WINSHELL::PRODRUCKEREINSTELLEN(bool hint)
{
    if (!services_.printerUsable(printer_)) {
        services_.error(msg(kMsgPrinterUnusable));
        return false;
    }
    const PrintingDevice before = printer_;
    if (services_.printerSetup(this, printer_))
        return true;
    printer_ = before;
    if (hint)
        services_.hint(msg(kMsgPrinterUnchanged), "SystemExclamation");
    return false;
}

std::string WINSHELL::GETFOLDER()
{
    const std::string start = fs::path(protocolFolder()).parent_path().string();
    const std::string folder =
        services_.chooseFolder(this, gcProgramm + " -- " + msg(kMsgPictureFolder), start);
    if (folder.empty())
        return {};
    std::error_code ec;
    const fs::path full = fs::absolute(folder, ec);
    return folderWithSlash(ec ? folder : full.string());
}

std::string WINSHELL::pictureName(const std::string& folder, const std::string& extension)
{
    std::string version = gcVersion;
    version.erase(std::remove(version.begin(), version.end(), '.'), version.end());
    return folder + gcProgramm + "_" + version + extension;
}

bool WINSHELL::savePicture(const char* extension)
{
    if (!goCalcPar)
        return false;
    const std::string question =
        lsx::replaceAll(msg(kMsgPictureQuestion), "#", "\"" + gcProgramm + " " + gcVersion + "\"");
    if (!services_.askYesNo(this, gcProgramm, question))
        return false;
    const std::string folder = GETFOLDER();
    if (folder.empty())
        return false;
    goCalcPar->raise();
    services_.runPendingEvents();
    const std::string file = pictureName(folder, extension);
    const bool written = std::string(extension) == ".gif" ? SAVEWIN2GIF(*this, file, true)
                                                          : SAVEWIN2BMP(*this, file, true);
    if (!written)
        services_.error(file + ": " + msg(kMsgPictureNotWritten));
    return written;
}

void WINSHELL::PROSPEICHERNBMP()
{
    savePicture(".bmp");
}
void WINSHELL::PROSPEICHERNGIF()
{
    savePicture(".gif");
}
