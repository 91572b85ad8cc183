#include "ui/qtuiservices.h"

#include "appkit/beep.h"
#include "appkit/winfunc.h"
#include "platform/fw/fw_controls.h"
#include "settings/globals.h"
#include "ui/dlgmsg.h"
#include "ui/opensavedialog.h"
#include "ui/textboxmb.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QShortcut>
#include <QStringList>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A message that does not take the focus (so no edit field is left by it).
void popup(QMessageBox::Icon icon, const std::string& text)
{
    auto* box = new QMessageBox(icon, QStringLiteral("Lattisculpt"), q(text));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

UiServices* current = nullptr;

} // namespace

UiServices& uiServices()
{
    static QtUiServices qtServices;
    return current ? *current : qtServices;
}

void setUiServices(UiServices* services)
{
    current = services;
}

// ---- clock and event pump --------------------------------------------------------------

QtUiServices::QtUiServices()
{
    clock_.start();
    fw::setCommandFailureHandler(
        [](const fw::CommandFailure& failure) { uiServices().error(commandFailureText(failure)); });
}

std::string commandFailureText(const fw::CommandFailure& failure)
{
    if (failure.outOfMemory) {
        // In the data window's words.
        const std::vector<std::string> texts = GETSPRACHFILETEXT("DTACALCPAR");
        constexpr std::size_t kNoMemory = 14;
        return texts.size() >= kNoMemory && texts[kNoMemory - 1] != "-"
                   ? texts[kNoMemory - 1]
                   : "There is not enough memory available.";
    }
    return std::string(failure.command) + ": " +
           (failure.what.empty() ? std::string("?") : std::string(failure.what));
}

std::int64_t QtUiServices::nowMs()
{
    return clock_.elapsed();
}

void QtUiServices::runPendingEventsUnthrottled()
{
    QCoreApplication::processEvents();
}

void QtUiServices::waitForEvents(int maxMs)
{
    QEventLoop loop;
    QTimer::singleShot(std::max(maxMs, 0), &loop, &QEventLoop::quit);
    loop.exec();
}

void QtUiServices::pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void QtUiServices::quit()
{
    QApplication::quit();
}

// ---- sounds ------------------------------------------------------------------------------

void QtUiServices::beep()
{
    QApplication::beep();
}

void QtUiServices::sound(const std::string& name)
{
    TON(name);
}

// ---- message service -----------------------------------------------------------------------

void QtUiServices::error(const std::string& text)
{
    if (goMsg)
        goMsg->MELDUNGFEHLER(text);
    else
        popup(QMessageBox::Critical, text);
}
void QtUiServices::hint(const std::string& text, const std::string& sound)
{
    if (goMsg)
        goMsg->MELDUNGHINWEIS(text, sound);
    else
        popup(QMessageBox::Warning, text);
}
void QtUiServices::success(const std::string& text, const std::string& sound)
{
    if (goMsg)
        goMsg->MELDUNGERFOLG(text, sound);
    else
        popup(QMessageBox::Information, text);
}
void QtUiServices::hideError()
{
    if (goMsg)
        goMsg->HIDEFEHLER();
}
void QtUiServices::hideSuccess()
{
    if (goMsg)
        goMsg->HIDEERFOLG();
}
void QtUiServices::hideHint()
{
    if (goMsg)
        goMsg->HIDEHINWEIS();
}

// ---- questions and message boxes -------------------------------------------------------------

bool QtUiServices::askYesNo(QWidget* owner, const std::string& title, const std::string& text)
{
    return QMessageBox::question(owner, q(title), q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

int QtUiServices::choose(QWidget* owner, const std::string& title, const std::string& text,
                         const std::vector<Button>& buttons)
{
    std::vector<MbCaption> captions;
    for (const Button& b : buttons) {
        if (const auto* s = std::get_if<std::string>(&b))
            captions.emplace_back(*s);
        else
            captions.emplace_back(std::get<int>(b));
    }
    // Text width 0: the box widens it to its button row.
    TEXTBOXMB box(owner, title, text, {}, 0, 125, 4, captions);
    return box.SHOW();
}

void QtUiServices::informationBox(const std::string& title, const std::string& text)
{
    QMessageBox::information(nullptr, q(title), q(text));
}

void QtUiServices::errorBox(const std::string& title, const std::string& text)
{
    QMessageBox::critical(nullptr, q(title), q(text));
}

// ---- standard dialogs ------------------------------------------------------------------------

std::string QtUiServices::chooseFile(QWidget* owner, const FileDialog& d)
{
    std::string initialName = d.name;
    if (initialName.empty())
        initialName = d.folder + (d.filters.empty() ? "*.*" : d.filters.front().first);
    OPENSAVEDIALOG dialog(owner, initialName, !d.save);
    dialog.SETSTYLE(OPENSAVEDIALOG::OFN_HIDEREADONLY, true);
    if (d.save)
        dialog.SETSTYLE(OPENSAVEDIALOG::OFN_OVERWRITEPROMPT, d.overwritePrompt);
    dialog.CAPTION(d.caption);
    std::vector<std::string> patterns, names;
    for (const auto& [p, n] : d.filters)
        patterns.push_back(p), names.push_back(n);
    dialog.SETFILTER(patterns, names, 1);
    dialog.INITIALDIRECTORY(d.folder);
    dialog.SHOW();
    return dialog.FILENAME();
}

std::string QtUiServices::chooseFolder(QWidget* owner, const std::string& title,
                                       const std::string& start)
{
    fw::StandardFolderDialog dialog(owner, title, start);
    dialog.SHOW();
    return dialog.FOLDERNAME();
}

QColor QtUiServices::chooseColour(QWidget* owner, const QColor& start)
{
    const QColor chosen = QColorDialog::getColor(start, owner);
    return chosen.isValid() ? chosen : start;
}

int QtUiServices::runDialog(QDialog& dialog)
{
    return dialog.exec();
}

// ---- programs, files, pages, help ------------------------------------------------------------

bool QtUiServices::startProgram(const std::string& program,
                                const std::vector<std::string>& arguments)
{
    QStringList args;
    for (const std::string& a : arguments)
        args << q(a);
    return QProcess::startDetached(q(program), args);
}

bool QtUiServices::openUrl(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(q(url)));
}

namespace {

// The one help window of the program; null while none is open.
QPointer<QTextBrowser>& helpWindow()
{
    static QPointer<QTextBrowser> help;
    return help;
}

// The help of the current language at a keyword's anchor. One HTML file per
// help language; each keyword is an anchor in it.
QUrl helpPage(const std::string& topic)
{
    const std::string file =
        gcPfadProgData + (gcSprache == "ger" ? "lattisculpt_d.html" : "lattisculpt_e.html");
    QUrl url = QUrl::fromLocalFile(q(file));
    if (!topic.empty())
        url.setFragment(q(topic));
    return url;
}

} // namespace

void QtUiServices::showHelp(const std::string& topic)
{
    QPointer<QTextBrowser>& help = helpWindow();
    if (!help) {
        help = new QTextBrowser;
        help->setAttribute(Qt::WA_DeleteOnClose);
        help->setOpenExternalLinks(true);
        help->resize(760, 640);
        // Closed from the keyboard as desktop viewers are: Escape, and
        // the desktop's close keys (Ctrl+W among them).
        QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
        for (const QKeySequence& keys :
             {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
            if (!closeKeys.contains(keys))
                closeKeys << keys; // one shortcut a key: two would stand in each other's way
        for (const QKeySequence& keys : closeKeys)
            QObject::connect(new QShortcut(keys, help), &QShortcut::activated, help.data(),
                             &QWidget::close);
        // Wherever the window manager puts it, the whole window (frame
        // included) lies on the screen that holds it, smaller where needed.
        keepWindowOnItsScreen(help);
    }
    help->setWindowTitle(QString::fromStdString(gcProgramm));
    help->setSource(helpPage(topic));
    // In front, also of a dialog whose help button opened it.
    help->show();
    help->raise();
    help->activateWindow();
}

// The default of every door: the program has one help window, whichever
// door opened it.
void UiServices::helpFollowsLanguage()
{
    QTextBrowser* help = helpWindow();
    if (!help)
        return;
    // The place the user reached, also by a link: its anchor.
    const QUrl page = helpPage(help->source().fragment().toStdString());
    if (page != help->source())
        help->setSource(page);
}
