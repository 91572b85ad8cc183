#include "ui/calcwindow/calcservices.h"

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

void QtCalcServices::error(const std::string& text)
{
    popup(QMessageBox::Critical, text);
}
void QtCalcServices::hint(const std::string& text, const std::string&)
{
    popup(QMessageBox::Warning, text);
}
void QtCalcServices::success(const std::string& text, const std::string&)
{
    popup(QMessageBox::Information, text);
}
void QtCalcServices::hideError() {}
void QtCalcServices::hideSuccess() {}
void QtCalcServices::hideHint() {}
void QtCalcServices::sound(const std::string&) {}

bool QtCalcServices::askYesNo(QWidget* owner, const std::string& title, const std::string& text)
{
    return QMessageBox::question(owner, q(title), q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

int QtCalcServices::choose(QWidget* owner, const std::string& title, const std::string& text,
                           const std::vector<std::string>& buttons)
{
    QMessageBox box(QMessageBox::Question, q(title), q(text), QMessageBox::NoButton, owner);
    std::vector<QAbstractButton*> added;
    for (const std::string& b : buttons)
        added.push_back(box.addButton(q(b), QMessageBox::ActionRole));
    box.exec();
    for (std::size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i])
            return static_cast<int>(i) + 1;
    return 0;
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
