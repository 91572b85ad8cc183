// The framework's window classes: the Qt widgets the program's windows are
// made of, each a command target for the push buttons it owns.
//
//  - TopAppWindow: a top-level window with menu bar, status bar and a
//    central area (QMainWindow).
//  - ChildAppWindow: a window inside another window (QWidget).
//  - DataWindow: a form window whose controls sit directly on it, at the
//    positions of the form's table (QWidget, no layout, no scroll bars).
//  - DialogWindow: a dialog with its controls (QDialog).
//  - ShellWindow: a top-level window whose central area holds child
//    document windows (QMainWindow with a QMdiArea, the "client").
//
// The owner passed to a constructor becomes the Qt parent. A top-level
// window or dialog with an owner stays a separate window on top of it.
// (No Qt signals of their own: plain C++ classes over the Qt widgets.)
#pragma once

#include "platform/fw/fw_controls.h"

#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QWidget>

namespace fw {

class TopAppWindow : public QMainWindow, public CommandTarget {
public:
    explicit TopAppWindow(QWidget* owner = nullptr);
};

class ChildAppWindow : public QWidget, public CommandTarget {
public:
    explicit ChildAppWindow(QWidget* owner = nullptr);
};

class DataWindow : public QWidget, public CommandTarget {
public:
    explicit DataWindow(QWidget* owner = nullptr);
};

class DialogWindow : public QDialog, public CommandTarget {
public:
    explicit DialogWindow(QWidget* owner = nullptr);
};

class ShellWindow : public QMainWindow, public CommandTarget {
public:
    explicit ShellWindow(QWidget* owner = nullptr);
    // The area that holds the child windows; it is the central widget.
    QMdiArea* client() const { return client_; }

protected:
    // Installs the client; a subclass may pass its own QMdiArea subclass.
    // Called by the constructor with a plain QMdiArea.
    void setClient(QMdiArea* client);

private:
    QMdiArea* client_ = nullptr;
};

// Frame hints beyond the window flags (X11 window managers).
//
// Qt turns the flags into Motif hints, which most window managers follow
// for the minimise and maximise boxes. Some draw the boxes from the
// window's type alone and offer them on every normal, dialog or utility
// window, also one of fixed size. Asks for the toolbar type first (a tool
// window without either box), then utility and normal for the managers
// that do not know it. Call before the window is first shown.
void preferToolbarType(QWidget* window);

// Keeps a top-level window out of the maximised state: where a window
// manager maximises it all the same (a maximise box the Motif hints could
// not switch off, a double click on the caption), the window returns to its
// normal size and position. Full screen and minimised are left alone.
void refuseMaximised(QWidget* window);

// The outer size of a window: a top-level window's with the window manager's
// frame, any other window's own size.
QSize outerSize(const QWidget* window);

// Sets the outer size: the window's own area is the outer size less the
// frame. A top-level window is framed only once it is shown; until then its
// frame is unknown, and the size is set again, less the frame, as soon as
// the window manager reports one, unless the window has been resized or
// minimised, maximised or made full screen in the meantime: what the caller
// did after this call stands.
void setOuterSize(QWidget* window, QSize outer);

} // namespace fw
