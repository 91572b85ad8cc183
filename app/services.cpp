#include "app/services.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QString>

void QtAppServices::informationBox(const std::string& title, const std::string& text)
{
    QMessageBox::information(nullptr, QString::fromStdString(title), QString::fromStdString(text));
}

void QtAppServices::errorBox(const std::string& title, const std::string& text)
{
    QMessageBox::critical(nullptr, QString::fromStdString(title), QString::fromStdString(text));
}

void QtAppServices::runPendingEvents()
{
    QCoreApplication::processEvents();
}
