#include "fw_windows.h"

namespace fw {

TopAppWindow::TopAppWindow(QWidget* owner) : QMainWindow(owner) {
    if (owner)
        setWindowFlag(Qt::Window, true);
}

ChildAppWindow::ChildAppWindow(QWidget* owner) : QWidget(owner) {}

DataWindow::DataWindow(QWidget* owner) : QWidget(owner) {}

DialogWindow::DialogWindow(QWidget* owner) : QDialog(owner) {}

}  // namespace fw
