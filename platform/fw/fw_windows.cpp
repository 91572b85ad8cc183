#include "platform/fw/fw_windows.h"

namespace fw {

TopAppWindow::TopAppWindow(QWidget* owner) : QMainWindow(owner)
{
    if (owner)
        setWindowFlag(Qt::Window, true);
}

ChildAppWindow::ChildAppWindow(QWidget* owner) : QWidget(owner) {}

DataWindow::DataWindow(QWidget* owner) : QWidget(owner) {}

DialogWindow::DialogWindow(QWidget* owner) : QDialog(owner) {}

ShellWindow::ShellWindow(QWidget* owner) : QMainWindow(owner)
{
    if (owner)
        setWindowFlag(Qt::Window, true);
    setClient(new QMdiArea(this));
}

void ShellWindow::setClient(QMdiArea* client)
{
    client_ = client;
    setCentralWidget(client); // deletes the previous client
}

} // namespace fw
