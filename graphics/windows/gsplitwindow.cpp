/*
 * Builds a grid of panes from one vertical splitter that holds one horizontal splitter per row,
 * and keeps each pane's client in clients_ at the pane number minus 1. SetPaneClient swaps a
 * client into its column splitter. SHOW sets NPANES_, which repaintClients walks, so no client is
 * repainted before SHOW or after DESTROY. A splitter move repaints every graphic client; a settled
 * resize repaints those that are not data windows.
 */
#include "graphics/windows/gsplitwindow.h"

#include "graphics/windows/graphicwindow.h"

#include <QSplitter>

GSPLITWINDOW::GSPLITWINDOW(QWidget* owner, bool lHorizontalDrag, bool lVerticalDrag, int nAlignment)
    : SettlingChildWindow(owner), horizontalDrag_(lHorizontalDrag), verticalDrag_(lVerticalDrag),
      alignment_(nAlignment)
{
    setPaneLayout(QSize(1, 1));
}

GSPLITWINDOW::~GSPLITWINDOW() = default;

void GSPLITWINDOW::setPaneLayout(QSize columnsByRows)
{
    // A size below 1 becomes 1, so (0, 3) gives one column of three rows. Deleting the old row
    // splitter deletes its panes and any client placed in them, since the splitters had taken them
    // as children.
    layout_ = columnsByRows.expandedTo(QSize(1, 1));
    delete rows_;
    clients_.assign(static_cast<std::size_t>(layout_.width() * layout_.height()), nullptr);
    rows_ = new QSplitter(Qt::Vertical, this);
    // Bars move the panes on release: one layout per drag.
    rows_->setOpaqueResize(false);
    rows_->setChildrenCollapsible(false);
    QObject::connect(rows_, &QSplitter::splitterMoved, this, [this] { splitBarReleased(); });
    for (int r = 0; r < layout_.height(); ++r) {
        auto* columns = new QSplitter(Qt::Horizontal, rows_);
        columns->setOpaqueResize(false);
        columns->setChildrenCollapsible(false);
        QObject::connect(columns, &QSplitter::splitterMoved, this, [this] { splitBarReleased(); });
        for (int c = 0; c < layout_.width(); ++c)
            columns->addWidget(new QWidget(columns)); // an empty pane
        // Handle 0 of a splitter is never shown, so only handles 1 onward are enabled or disabled.
        for (int i = 1; i < columns->count(); ++i)
            columns->handle(i)->setEnabled(horizontalDrag_);
    }
    for (int i = 1; i < rows_->count(); ++i)
        rows_->handle(i)->setEnabled(verticalDrag_);
    rows_->setGeometry(rect());
    rows_->show();
}

QSplitter* GSPLITWINDOW::columnSplitter(int row) const
{
    return rows_ && row >= 0 && row < rows_->count() ? qobject_cast<QSplitter*>(rows_->widget(row))
                                                     : nullptr;
}

void GSPLITWINDOW::SetPaneClient(QWidget* client, int n)
{
    if (n < 1 || n > static_cast<int>(clients_.size()))
        return;
    // Example: with 3 columns, n 5 gives row 1, column 1.
    const int row = (n - 1) / layout_.width(), column = (n - 1) % layout_.width();
    QSplitter* columns = columnSplitter(row);
    if (!columns)
        return;
    QWidget* placeholder = client ? client : new QWidget(columns);
    QWidget* old = columns->replaceWidget(column, placeholder);
    // A replaced widget that is not the pane's recorded client is an empty-pane widget and is
    // deleted; a replaced client is only hidden.
    if (old && old != clients_[static_cast<std::size_t>(n - 1)])
        delete old; // an empty pane's own widget
    else if (old)
        old->hide();
    clients_[static_cast<std::size_t>(n - 1)] = client;
}

QWidget* GSPLITWINDOW::GetPaneClient(int n) const
{
    if (n < 1 || n > static_cast<int>(clients_.size()))
        return nullptr;
    return clients_[static_cast<std::size_t>(n - 1)];
}

void GSPLITWINDOW::SHOW()
{
    show();
    NPANES_ = static_cast<std::uint16_t>(layout_.width() * layout_.height());
    for (int n = 1; n <= NPANES_; ++n)
        if (QWidget* client = GetPaneClient(n); client && dynamic_cast<fw::DataWindow*>(client))
            client->show();
}

void GSPLITWINDOW::RESIZE()
{
    if (LSIZING_ || !rows_)
        return;
    rows_->setGeometry(rect());
}

void GSPLITWINDOW::settled()
{
    repaintClients(false);
}

void GSPLITWINDOW::repaintClients(bool includeDataWindows)
{
    for (int n = 1; n <= NPANES_; ++n) {
        QWidget* client = GetPaneClient(n);
        auto* graphic = dynamic_cast<GraphicWindow*>(client);
        if (!graphic || !graphic->canvasWidget())
            continue;
        // Data windows are skipped after a settled resize and repainted only after a split bar is
        // released.
        if (!includeDataWindows && dynamic_cast<fw::DataWindow*>(client))
            continue;
        graphic->canvasWidget()->update();
    }
}

void GSPLITWINDOW::splitBarReleased()
{
    repaintClients(true);
}

void GSPLITWINDOW::DESTROY()
{
    // Deleting the row splitter takes the panes, and the clients in them, with it; with NPANES_ at
    // 0, repaintClients does nothing.
    delete rows_;
    rows_ = nullptr;
    clients_.clear();
    NPANES_ = 0;
}
