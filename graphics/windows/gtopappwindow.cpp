/*
 * Connects both graphic window kinds to a canvas. The top-level window gives a central canvas
 * widget callbacks for painting and resizing. The child window is its own canvas and forwards its
 * own paint and resize events.
 */
#include "graphics/windows/gtopappwindow.h"

#include <QEvent>

GTOPAPPWINDOW::GTOPAPPWINDOW(QWidget* owner) : fw::TopAppWindow(owner)
{
    auto* canvas = new GraphicCanvasWidget(
        this, [this](QPaintEvent* event) { EXPOSE(event); }, [this] { canvasResized(); });
    setCentralWidget(canvas);
    attachCanvas(canvas);
}

void GTOPAPPWINDOW::changeEvent(QEvent* event)
{
    fw::TopAppWindow::changeEvent(event);
    // Minimising skips the repaint; restoring or maximising asks for it.
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        canvasNeedsRepaint();
}

GCHILDAPPWINDOW::GCHILDAPPWINDOW(QWidget* owner) : fw::ChildAppWindow(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    attachCanvas(this);
}

void GCHILDAPPWINDOW::paintEvent(QPaintEvent* event)
{
    EXPOSE(event);
}

void GCHILDAPPWINDOW::resizeEvent(QResizeEvent* event)
{
    fw::ChildAppWindow::resizeEvent(event);
    canvasResized();
}

void GCHILDAPPWINDOW::changeEvent(QEvent* event)
{
    fw::ChildAppWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        canvasNeedsRepaint();
}
