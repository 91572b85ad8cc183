/*
 * Makes the client area of a shell window the canvas of a graphic window: Client forwards the
 * viewport's paint events to EXPOSE and its resizes to canvasResized, and the constructor attaches
 * the viewport and then sets the context's background. A state change that leaves the shell not
 * minimised repaints its canvas and the canvases of its graphic child windows.
 */
#include "graphics/windows/gshellwindow.h"

#include <QEvent>
#include <QMdiSubWindow>

// The client area: its viewport is the shell's canvas.
class GSHELLWINDOW::Client : public QMdiArea {
public:
    explicit Client(GSHELLWINDOW* shell) : QMdiArea(shell), shell_(shell)
    {
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override { shell_->EXPOSE(event); }
    bool viewportEvent(QEvent* event) override
    {
        // canvasResized runs only after the base class has handled the resize.
        const bool result = QMdiArea::viewportEvent(event);
        if (event->type() == QEvent::Resize)
            shell_->canvasResized();
        return result;
    }

private:
    GSHELLWINDOW* shell_;
};

GSHELLWINDOW::GSHELLWINDOW(QWidget* owner) : fw::ShellWindow(owner)
{
    auto* client = new Client(this);
    setClient(client);
    attachCanvas(client->viewport());
    if (OGRAPHICS_)
        OGRAPHICS_->SETBACKGROUNDCOLOR(7);
}

void GSHELLWINDOW::INTERNREFRESH()
{
    canvasNeedsRepaint();
}

void GSHELLWINDOW::changeEvent(QEvent* event)
{
    fw::ShellWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || isMinimized())
        return;
    canvasNeedsRepaint();
    // Graphic child windows repaint once as well.
    for (QMdiSubWindow* sub : client()->subWindowList()) {
        if (auto* graphic = dynamic_cast<GraphicWindow*>(sub->widget());
            graphic && graphic->canvasWidget())
            graphic->canvasWidget()->update();
    }
}
