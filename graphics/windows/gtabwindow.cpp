#include "graphics/windows/gtabwindow.h"

#include "graphics/windows/gdatawindow.h"
#include "graphics/windows/graphicwindow.h"

#include <QEvent>

namespace {

GraphicWindow* graphicOf(QWidget* w)
{
    return dynamic_cast<GraphicWindow*>(w);
}

bool isGraphicDataWindow(QWidget* w)
{
    return dynamic_cast<GDATAWINDOW*>(w) != nullptr;
}

} // namespace

GTABWINDOW::GTABWINDOW(QWidget* owner) : SettlingChildWindow(owner)
{
    OTABCONTROL_ = new QTabWidget(this);
    OTABCONTROL_->setObjectName(QStringLiteral("TABCONTROL"));
    // Not in a layout: the window itself sizes the tab control to its whole
    // area, once a resize has settled.
    OTABCONTROL_->setGeometry(rect());
    OTABCONTROL_->show();
    QObject::connect(OTABCONTROL_, &QTabWidget::currentChanged, this,
                     [this](int index) { TABSELECT(index); });
}

GTABWINDOW::~GTABWINDOW() = default;

QWidget* GTABWINDOW::page() const
{
    return OTABCONTROL_ ? OTABCONTROL_->currentWidget() : nullptr;
}

void GTABWINDOW::repaintPage()
{
    if (GraphicWindow* g = graphicOf(page()); g && g->canvasWidget())
        g->canvasWidget()->update();
    else if (QWidget* p = page())
        p->update();
}

void GTABWINDOW::GDATAWINTAB()
{
    // The tab control keeps its pages in its display area; the page takes
    // that size now and repaints (a graphic page rebuilds when its size
    // changed).
    if (!page())
        return;
    OTABCONTROL_->updateGeometry();
    repaintPage();
}

void GTABWINDOW::TABSELECT(int index)
{
    (void)index;
    if (isGraphicDataWindow(page()))
        GDATAWINTAB();
}

void GTABWINDOW::RESIZE()
{
    if (LSIZING_ || !OTABCONTROL_)
        return;
    OTABCONTROL_->setGeometry(rect());
}

void GTABWINDOW::settled()
{
    if (isGraphicDataWindow(page()))
        GDATAWINTAB();
    else
        update();
}

void GTABWINDOW::changeEvent(QEvent* event)
{
    SettlingChildWindow::changeEvent(event);
    if (!graphicOf(page()))
        return;
    if (event->type() == QEvent::WindowStateChange && !isMinimized()) {
        if (isGraphicDataWindow(page()))
            GDATAWINTAB();
        else
            repaintPage();
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        // Pending paints are carried out at once.
        repaint();
    }
}

void GTABWINDOW::DESTROY()
{
    if (OTABCONTROL_) {
        delete OTABCONTROL_;
        OTABCONTROL_ = nullptr;
    }
}
