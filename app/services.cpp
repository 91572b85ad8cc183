/*
 * Builds the real windows for the start-up. The constructor creates the shell and calculation
 * services, and openWindows hosts the data window in the shown shell's canvas. closeWindows
 * deletes the shell, and the destructor closes before deleting the services.
 */
#include "app/services.h"

#include "settings/globals.h"
#include "ui/calcwindow/dtacalcpar.h"
#include "ui/msgstring.h"
#include "ui/shell/shellservices.h"
#include "ui/shell/winshell.h"

#include <QLocale>

QtAppServices::QtAppServices()
    : shellServices_(new QtShellServices()), calcServices_(new ShellCalcServices())
{}

QtAppServices::~QtAppServices()
{
    closeWindows();
    delete calcServices_;
    delete shellServices_;
}

bool QtAppServices::openWindows()
{
    // Qt's own texts (standard buttons, file dialogs) in the user's language.
    installQtTranslation(QLocale::system());
    shell_ = new WINSHELL(nullptr, *shellServices_);
    shell_->SHOW();
    auto* data = new DTACALCPAR(shell_->canvasWidget(), *calcServices_);
    shell_->hostForm(data);
    data->show();
    shell_->RESIZE();
    data->setFocus();
    return true;
}

void QtAppServices::closeWindows()
{
    delete shell_;
    // Nulled so that the destructor's second close, after START's, deletes nothing twice.
    shell_ = nullptr;
}
