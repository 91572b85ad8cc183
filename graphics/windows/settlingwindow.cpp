/*
 * Delays layout until resizes stop. Each resize of a shown window sets the sizing flag and
 * restarts a single-shot timer. On timeout the window is laid out once and settled() is called.
 */
#include "graphics/windows/settlingwindow.h"

#include "graphics/windows/graphicwindow.h"

#include <QTimer>

SettlingChildWindow::SettlingChildWindow(QWidget* owner) : fw::ChildAppWindow(owner)
{
    settleTimer_ = new QTimer(this);
    settleTimer_->setSingleShot(true);
    QObject::connect(settleTimer_, &QTimer::timeout, this, [this] { settle(); });
}

SettlingChildWindow::~SettlingChildWindow()
{
    delete settleTimer_;
    settleTimer_ = nullptr;
}

void SettlingChildWindow::resizeEvent(QResizeEvent* event)
{
    fw::ChildAppWindow::resizeEvent(event);
    if (!isVisible()) {
        RESIZE();
        return;
    }
    LSIZING_ = true;
    settleTimer_->start(GraphicWindow::resizeSettleMs());
}

void SettlingChildWindow::settle()
{
    // A timeout without a pending resize does nothing.
    if (!LSIZING_)
        return;
    LSIZING_ = false;
    RESIZE();
    settled();
}
