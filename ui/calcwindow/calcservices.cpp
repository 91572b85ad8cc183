/*
 * Implements the CalcServices calls for a data window with no shell. Messages go to the program's
 * message service once goMsg exists; until then they appear as non-modal boxes that leave the
 * focus where it is. Questions and button choices run modal dialogs and return the user's answer.
 * Files, programs, web addresses and help go to the program's dialog classes and to Qt.
 * runFileDialog is a free function that takes the initial name as a parameter, and chooseFile
 * builds that name from the folder and the first filter. The shell-only calls do nothing here.
 */
#include "ui/calcwindow/calcservices.h"

#include "appkit/beep.h"
#include "settings/globals.h"
#include "ui/dlgmsg.h"
#include "ui/textboxmb.h"

#include "ui/opensavedialog.h"

#include <QDesktopServices>
#include <QPointer>
#include <QTextBrowser>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

namespace {

// Every std::string passed to Qt in this file goes through here, which reads its bytes as UTF-8.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A message that does not take the focus (so no edit field is left by it).
void popup(QMessageBox::Icon icon, const std::string& text)
{
    // The box is created on the heap and no pointer to it is kept: WA_DeleteOnClose frees it when
    // the user closes it, so several such boxes can be open at once.
    auto* box = new QMessageBox(icon, QStringLiteral("Lattisculpt"), q(text));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Together with non-modality, this keeps the current window active, so the field being edited
    // keeps its focus.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

} // namespace

// The program's message service when the shell has made it, else a plain
// box that does not take the focus.
void QtCalcServices::error(const std::string& text)
{
    // goMsg may be null, and it is checked again at every call, so messages move to the service as
    // soon as it exists.
    if (goMsg)
        goMsg->MELDUNGFEHLER(text);
    else
        popup(QMessageBox::Critical, text);
}
// The sound name reaches only the message service; the fallback box plays none.
void QtCalcServices::hint(const std::string& text, const std::string& sound)
{
    if (goMsg)
        goMsg->MELDUNGHINWEIS(text, sound);
    else
        popup(QMessageBox::Warning, text);
}
void QtCalcServices::success(const std::string& text, const std::string& sound)
{
    if (goMsg)
        goMsg->MELDUNGERFOLG(text, sound);
    else
        popup(QMessageBox::Information, text);
}
// Without goMsg there is nothing to hide, since the fallback boxes close only when the user closes
// them.
void QtCalcServices::hideError()
{
    if (goMsg)
        goMsg->HIDEFEHLER();
}
void QtCalcServices::hideSuccess()
{
    if (goMsg)
        goMsg->HIDEERFOLG();
}
void QtCalcServices::hideHint()
{
    if (goMsg)
        goMsg->HIDEHINWEIS();
}
void QtCalcServices::sound(const std::string& name)
{
    // The name is passed to TON unchanged.
    TON(name);
}

bool QtCalcServices::askYesNo(QWidget* owner, const std::string& title, const std::string& text)
{
    // The dialog is modal; any answer other than Yes, including closing the box, gives false.
    return QMessageBox::question(owner, q(title), q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

int QtCalcServices::choose(QWidget* owner, const std::string& title, const std::string& text,
                           const std::vector<Button>& buttons)
{
    // Each Button is a variant: a string becomes a free-text caption and an int a numbered
    // MbCaption. The buttons keep the caller's order.
    std::vector<MbCaption> captions;
    for (const Button& b : buttons) {
        if (const auto* s = std::get_if<std::string>(&b))
            captions.emplace_back(*s);
        else
            captions.emplace_back(std::get<int>(b));
    }
    // Text width 0: the box widens it to its button row.
    TEXTBOXMB box(owner, title, text, {}, 0, 125, 4, captions);
    // The result of TEXTBOXMB::SHOW is returned unchanged.
    return box.SHOW();
}

std::string QtCalcServices::chooseFile(QWidget* owner, const FileDialog& d)
{
    const std::string pattern = d.filters.empty() ? "*.*" : d.filters.front().first;
    return runFileDialog(owner, d, d.folder + pattern);
}

std::string runFileDialog(QWidget* owner, const CalcServices::FileDialog& d,
                          const std::string& initialName)
{
    OPENSAVEDIALOG dialog(owner, initialName, !d.save);
    // The read-only check box is always hidden; the overwrite prompt is set only for save dialogs
    // and only as the caller asks.
    dialog.SETSTYLE(OPENSAVEDIALOG::OFN_HIDEREADONLY, true);
    if (d.save)
        dialog.SETSTYLE(OPENSAVEDIALOG::OFN_OVERWRITEPROMPT, d.overwritePrompt);
    dialog.CAPTION(d.caption);
    std::vector<std::string> patterns, names;
    // Patterns and names are split into two parallel vectors in filter order.
    for (const auto& [p, n] : d.filters)
        patterns.push_back(p), names.push_back(n);
    dialog.SETFILTER(patterns, names, 1);
    dialog.INITIALDIRECTORY(d.folder);
    dialog.SHOW();
    return dialog.FILENAME();
}

bool QtCalcServices::startProgram(const std::string& program,
                                  const std::vector<std::string>& arguments)
{
    QStringList args;
    for (const std::string& a : arguments)
        args << q(a);
    // The program is started detached and runs on independently; true means only that it could be
    // started, not how it ended. Each argument is passed as its own entry, so arguments with
    // spaces need no quoting.
    return QProcess::startDetached(q(program), args);
}

bool QtCalcServices::openUrl(const std::string& url)
{
    // The address goes to the system's default handler; the result is false when that fails.
    return QDesktopServices::openUrl(QUrl(q(url)));
}

void QtCalcServices::showHelp(const std::string& topic)
{
    // One HTML file per help language; each keyword is an anchor in it.
    const std::string file =
        gcPfadProgData + (gcSprache == "ger" ? "lattisculpt_d.html" : "lattisculpt_e.html");
    // One help window serves all calls. When it is closed, WA_DeleteOnClose deletes it and the
    // QPointer becomes null, so the next call creates a new one; otherwise the open window is
    // given the new title and topic.
    static QPointer<QTextBrowser> help;
    if (!help) {
        help = new QTextBrowser;
        help->setAttribute(Qt::WA_DeleteOnClose);
        help->setOpenExternalLinks(true);
        help->resize(760, 640);
    }
    help->setWindowTitle(QString::fromStdString(gcProgramm));
    QUrl url = QUrl::fromLocalFile(q(file));
    // The topic becomes the URL fragment, so the browser scrolls to the anchor with that name.
    url.setFragment(q(topic));
    help->setSource(url);
    help->show();
    // raise brings a help window that is already open to the front.
    help->raise();
}
// These shell calls are empty, so the about box, exit, menu and status text have no effect in a
// window without a shell.
void QtCalcServices::aboutBox() {}
void QtCalcServices::endProgram() {}
void QtCalcServices::setMenuEnabled(bool) {}
void QtCalcServices::statusText(const std::string&) {}
