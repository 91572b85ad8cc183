// GTABWINDOW: a child window covered by one tab control whose pages are
// windows: graphic windows, graphic data windows or plain data windows.
//
// The window keeps the selected page fitted into the tab control's display
// area (the tab control lays its pages out) and repainted when the window
// is resized, maximised, restored or activated, or another tab is selected.
// While the window is being resized nothing follows the border: when the
// resize has settled the tab control is laid out once with the final size,
// and then a graphic data window page is fitted and repainted, any other
// page is repainted with the window. Pages are added through the tab
// control (OTABCONTROL_, object name "TABCONTROL").
#pragma once

#include "graphics/windows/settlingwindow.h"

#include <QTabWidget>

class GTABWINDOW : public SettlingChildWindow {
public:
    explicit GTABWINDOW(QWidget* owner = nullptr);
    ~GTABWINDOW() override;

    // Fits the selected page into the display area and makes it repaint.
    void GDATAWINTAB();
    // The tab control's selection changed (runs on the tab control's signal).
    void TABSELECT(int index);
    // The window's size is final: lays out the tab control and the page.
    void RESIZE() override;
    void DESTROY();

    QTabWidget* OTABCONTROL_ = nullptr;
    // The page of the selected tab (nullptr without tabs).
    QWidget* page() const;

protected:
    void settled() override;
    void changeEvent(QEvent* event) override;

private:
    void repaintPage();
};
