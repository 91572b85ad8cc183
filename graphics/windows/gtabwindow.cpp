#include "graphics/windows/gtabwindow.h"

#include "graphics/windows/gdatawindow.h"
#include "graphics/windows/graphicwindow.h"

#include <QEvent>
#include <QTimer>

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

GTABWINDOW::GTABWINDOW(QWidget* owner) : fw::ChildAppWindow(owner)
{
    OTABCONTROL_ = new QTabWidget(this);
    OTABCONTROL_->setObjectName(QStringLiteral("TABCONTROL"));
    // Not in a layout: the window itself sizes the tab control to its whole
    // area, once a resize has settled.
    OTABCONTROL_->setGeometry(rect());
    OTABCONTROL_->show();
    QObject::connect(OTABCONTROL_, &QTabWidget::currentChanged, this,
                     [this](int index) { TABSELECT(index); });
    settleTimer_ = new QTimer(this);
    settleTimer_->setSingleShot(true);
    QObject::connect(settleTimer_, &QTimer::timeout, this, [this] { settle(); });
    LSIZING_ = false;
}

GTABWINDOW::~GTABWINDOW()
{
    delete settleTimer_;
    settleTimer_ = nullptr;
}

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

void GTABWINDOW::resizeEvent(QResizeEvent* event)
{
    fw::ChildAppWindow::resizeEvent(event);
    if (!isVisible()) {
        RESIZE();
        return;
    }
    // A resize of the shown window is a border drag until it settles.
    LSIZING_ = true;
    settleTimer_->start(GraphicWindow::resizeSettleMs());
}

void GTABWINDOW::settle()
{
    if (!LSIZING_)
        return;
    LSIZING_ = false;
    RESIZE();
    if (isGraphicDataWindow(page()))
        GDATAWINTAB();
    else
        update();
}

void GTABWINDOW::changeEvent(QEvent* event)
{
    fw::ChildAppWindow::changeEvent(event);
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
