// GSPLITWINDOW: a window divided into panes by draggable split bars, each
// pane holding a client window, adapted to graphic clients.
//
// Layout: columns x rows panes, numbered 1 .. columns * rows row by row
// (rows of column splitters inside one row splitter). A split bar moves the
// panes when it is released, not while it is dragged; its release repaints
// every graphic client (graphic data windows included), each of which
// rebuilds once when its size changed. While the window's border is dragged
// the panes are not laid out: when the resize has settled they are laid out
// once with the final size and the graphic clients other than data windows
// are repainted. SHOW counts the panes; data-window clients are shown
// with the window.
#pragma once

#include "graphics/windows/settlingwindow.h"

#include <QSize>

#include <cstdint>
#include <vector>

class QSplitter;

class GSPLITWINDOW : public SettlingChildWindow {
public:
    // lHorizontalDrag, lVerticalDrag: whether the bars between columns and
    // between rows can be dragged. nAlignment: kept for the caller (2).
    GSPLITWINDOW(QWidget* owner = nullptr, bool lHorizontalDrag = true, bool lVerticalDrag = true,
                 int nAlignment = 2);
    ~GSPLITWINDOW() override;

    // The pane grid (columns x rows); clients set before are dropped.
    void setPaneLayout(QSize columnsByRows);
    // Puts a client into pane n (1-based); nullptr empties it.
    void SetPaneClient(QWidget* client, int n);
    QWidget* GetPaneClient(int n) const;

    // Shows the window and counts the panes.
    void SHOW();
    // The window's size is final: lays the panes out.
    void RESIZE() override;
    // A split bar was released: repaints every graphic client.
    void splitBarReleased();
    void DESTROY();

    std::uint16_t panes() const { return NPANES_; }
    int alignment() const { return alignment_; }
    // The splitter of the rows, and of the columns in a row (0-based).
    QSplitter* rowSplitter() const { return rows_; }
    QSplitter* columnSplitter(int row) const;

protected:
    void settled() override;

private:
    void repaintClients(bool includeDataWindows);

    std::uint16_t NPANES_ = 0;
    QSize layout_{1, 1};
    bool horizontalDrag_ = true;
    bool verticalDrag_ = true;
    int alignment_ = 2;
    QSplitter* rows_ = nullptr;
    std::vector<QWidget*> clients_;
};
