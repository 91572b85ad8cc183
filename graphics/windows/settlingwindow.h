// SettlingChildWindow: a child window that is laid out only once a resize
// has settled.
//
// A resize of the shown window is taken for a border drag: nothing is laid
// out while it goes on. When no resize has followed for
// GraphicWindow::resizeSettleMs(), the window is laid out once with the
// final size (RESIZE) and then settled() runs. A resize of a hidden window
// lays it out at once.
#pragma once

#include "platform/fw/fw_windows.h"

class QTimer;

class SettlingChildWindow : public fw::ChildAppWindow {
public:
    explicit SettlingChildWindow(QWidget* owner = nullptr);
    ~SettlingChildWindow() override;

    // The window's size is final: lays it out (nothing while sizing).
    virtual void RESIZE() {}
    bool isSizing() const { return LSIZING_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Runs after the layout of a settled resize.
    virtual void settled() {}

    bool LSIZING_ = false;

private:
    void settle();

    QTimer* settleTimer_ = nullptr;
};
