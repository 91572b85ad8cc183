// Graphic top-level and child windows: windows whose canvas is drawn
// through a drawing context (graphicwindow.h describes the protocol).
//
// GTOPAPPWINDOW: a top-level window (menu bar, status bar) whose central
// area is the canvas; the context's default background stays.
// GCHILDAPPWINDOW: a child window that is itself the canvas.
//
// Restoring or maximising the window repaints the whole canvas; the size
// change rebuilds it.
#pragma once

#include "platform/fw/fw_windows.h"
#include "graphics/windows/graphicwindow.h"

class GTOPAPPWINDOW : public fw::TopAppWindow, public GraphicWindow {
public:
    explicit GTOPAPPWINDOW(QWidget* owner = nullptr);

protected:
    void changeEvent(QEvent* event) override;
};

class GCHILDAPPWINDOW : public fw::ChildAppWindow, public GraphicWindow {
public:
    explicit GCHILDAPPWINDOW(QWidget* owner = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
};
