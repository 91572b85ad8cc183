/*
 * Shows the colour table as a numbered grid and lets a left click choose a colour. PAINT lays the
 * grid out and records each cell in ACOLORCELLS_, along with the field geometry. mouseReleaseEvent
 * flips y and hands over to MOUSEBUTTONUP, which hit-tests those recorded cells. A new choice
 * updates gnColorWindowNumber and the title. It then repaints only the field through
 * LPAINTCURRENTONLY_ and calls COLORCHANGED.
 */
#include "graphics/windows/gcolorwindow.h"

#include "graphics/colours.h"

#include <QMouseEvent>

#include <cmath>

std::uint16_t gnColorWindowNumber = 16;

namespace {

const std::string kLabel = "Current Color";

} // namespace

QString GCOLORWINDOW::captionFor(int number)
{
    return QStringLiteral("Color Window - Current color number is %1").arg(number);
}

GCOLORWINDOW::GCOLORWINDOW(QWidget* owner) : GCHILDAPPWINDOW(owner)
{
    fw::setOuterSize(this, QSize(512, 383));
    LPAINTCURRENTONLY_ = false;
    setWindowTitle(captionFor(gnColorWindowNumber));
}

GCOLORWINDOW::~GCOLORWINDOW()
{
    DESTROY();
}

void GCOLORWINDOW::DESTROY()
{
    ACOLORCELLS_.clear();
    GraphicWindow::DESTROY();
}

void GCOLORWINDOW::PAINT()
{
    if (OGRAPHICS_)
        PAINT(*OGRAPHICS_);
}

void GCOLORWINDOW::paintField(GRAPHICS& G)
{
    G.SETFILLCOLOR(static_cast<int>(gnColorWindowNumber));
    // The one-pixel overhang makes the field share its outline with the neighbouring cells.
    G.PAINTRECTANGLE(NFIELDX_, NFIELDY_, NFIELDWIDTH_ + 1, NFIELDHEIGHT_ + 1, 1, 2);
    // The label is drawn only when the field is wider than the text.
    if (NFIELDWIDTH_ > G.GETSTRINGWIDTH(kLabel))
        G.PAINTSTRINGSHADOW(NFIELDX_ + (NFIELDWIDTH_ >> 1), NFIELDY_ - (NFIELDHEIGHT_ >> 1), kLabel,
                            10);
}

void GCOLORWINDOW::PAINT(GRAPHICS& G)
{
    if (window()->isMinimized())
        return;
    const int W = G.GETDEVICEWIDTH(), H = G.GETDEVICEHEIGHT();
    G.SETSTRINGFONT(32, 6.0, 12.0, 2, 0, 0.0);
    G.SETSTRINGSHADOW(2, 7, 7);
    G.SETLINECOLOR(16);
    // This mode reuses the field geometry stored by the last full paint and then clears the flag.
    if (LPAINTCURRENTONLY_) {
        paintField(G);
        LPAINTCURRENTONLY_ = false;
        return;
    }
    const int N = static_cast<int>(COLORARRAY().size());
    if (N <= 0)
        return;
    // For example, N 411 gives 20 columns and 20 rows. Since 400 < 411 the rows become 21, and 420
    // >= 411 keeps 20 columns.
    int columns = static_cast<int>(std::sqrt(static_cast<double>(N)));
    int rows = columns;
    if (rows * columns < N) {
        ++rows;
        if (rows * columns < N)
            ++columns;
    }
    const int cellW = W / columns, cellH = H / rows;
    // The division leftovers give columns and rows numbered below restW or restH one extra pixel.
    // The last ones reach the edge.
    const int restW = W - cellW * columns, restH = H - cellH * rows;
    ACOLORCELLS_.clear();
    // y starts at the top row, since the canvas runs y up, and falls by each row's height.
    int number = 0, y = H - 1, x = 0, h = 0;
    bool full = false;
    for (int row = 1; row <= rows; ++row) {
        h = row == rows ? y : (row < restH ? cellH + 1 : cellH);
        x = 0;
        for (int column = 1; column <= columns; ++column) {
            // Once the numbers run out, the rest of the row is left for the field and the outer
            // loop stops too.
            if (++number > N) {
                full = true;
                break;
            }
            G.SETFILLCOLOR(number);
            const int w = column == columns ? W - x - 1 : (column < restW ? cellW + 1 : cellW);
            G.PAINTRECTANGLE(x, y, w + 1, h + 1, 1, 2);
            G.PAINTSTRING(x + (w >> 1), y - (h >> 1), std::to_string(number), 10);
            // Stored with the painted size, so hit tests match the drawn outlines.
            ACOLORCELLS_.push_back({x, y, w + 1, h + 1});
            x += w;
        }
        if (full)
            break;
        y -= h;
    }
    NFIELDWIDTH_ = W - x - 1;
    NFIELDHEIGHT_ = h;
    NFIELDX_ = x;
    NFIELDY_ = y;
    paintField(G);
}

int GCOLORWINDOW::hit(int px, int py) const
{
    for (std::size_t i = 0; i < ACOLORCELLS_.size(); ++i) {
        const Cell& c = ACOLORCELLS_[i];
        // The right and bottom edges are exclusive. The first match returns, so a point on a
        // shared outline gets the lower number.
        if (c.x <= px && px < c.x + c.width && c.y - c.height < py && py <= c.y)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

void GCOLORWINDOW::MOUSEBUTTONUP(int x, int y, bool left)
{
    if (!left)
        return;
    const int i = hit(x, y);
    if (i == 0 || i == gnColorWindowNumber)
        return;
    gnColorWindowNumber = static_cast<std::uint16_t>(i);
    setWindowTitle(captionFor(i));
    // The flag is set only around PAINTNEW, so that repaint draws just the field.
    LPAINTCURRENTONLY_ = true;
    PAINTNEW();
    LPAINTCURRENTONLY_ = false;
    COLORCHANGED(i);
}

void GCOLORWINDOW::mouseReleaseEvent(QMouseEvent* event)
{
    GCHILDAPPWINDOW::mouseReleaseEvent(event);
    // Mouse positions turned into canvas coordinates (y up).
    const QPoint p = event->position().toPoint();
    // For example, with a height of 300 a click on the top row p.y 0 becomes y 299.
    MOUSEBUTTONUP(p.x(), height() - 1 - p.y(), event->button() == Qt::LeftButton);
}
