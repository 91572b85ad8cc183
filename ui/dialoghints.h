// The frame of a dialog or a message box: a title with the close button,
// no minimise or maximise button (a window manager otherwise gives a
// dialog the buttons of a main window).
#pragma once

#include <QMessageBox>
#include <QWidget>

namespace ui {

inline void setDialogHints(QWidget& dialog)
{
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

// A modal message box with the dialog frame; the standard button pressed.
inline QMessageBox::StandardButton messageBox(QWidget* owner, QMessageBox::Icon icon,
                                              const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, owner);
    setDialogHints(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace ui
