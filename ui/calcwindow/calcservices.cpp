#include "ui/calcwindow/calcservices.h"

#include "appkit/beep.h"
#include "settings/globals.h"
#include "ui/dlgmsg.h"
#include "ui/textboxmb.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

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

} // namespace

// The program's message service when the shell has made it, else a plain
// box that does not take the focus.
void QtCalcServices::error(const std::string& text)
{
    if (goMsg)
        goMsg->MELDUNGFEHLER(text);
    else
        popup(QMessageBox::Critical, text);
}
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
    TON(name);
}

bool QtCalcServices::askYesNo(QWidget* owner, const std::string& title, const std::string& text)
{
    return QMessageBox::question(owner, q(title), q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

int QtCalcServices::choose(QWidget* owner, const std::string& title, const std::string& text,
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

std::string QtCalcServices::chooseFile(QWidget* owner, const FileDialog& d)
{
    QStringList filters;
    for (const auto& [pattern, description] : d.filters)
        filters << q(description + " (" + pattern + ")");
    const QString filter = filters.join(QStringLiteral(";;"));
    QFileDialog::Options options;
    if (!d.overwritePrompt)
        options |= QFileDialog::DontConfirmOverwrite;
    const QString name = d.save ? QFileDialog::getSaveFileName(owner, q(d.caption), q(d.folder),
                                                               filter, nullptr, options)
                                : QFileDialog::getOpenFileName(owner, q(d.caption), q(d.folder),
                                                               filter, nullptr, options);
    return name.toStdString();
}

bool QtCalcServices::startProgram(const std::string& program,
                                  const std::vector<std::string>& arguments)
{
    QStringList args;
    for (const std::string& a : arguments)
        args << q(a);
    return QProcess::startDetached(q(program), args);
}

bool QtCalcServices::openUrl(const std::string& url)
{
    return QDesktopServices::openUrl(QUrl(q(url)));
}

void QtCalcServices::showHelp(const std::string&) {}
void QtCalcServices::aboutBox() {}
void QtCalcServices::endProgram() {}
void QtCalcServices::setMenuEnabled(bool) {}
void QtCalcServices::statusText(const std::string&) {}
