/*
 * Places and measures windows against the screens. Geometry flows from currentScreens through
 * coveredAreas, which cuts the desktop into the largest rectangles lying wholly on screens, to
 * areaHolding, which picks the one a window overlaps most, and keepInside, which clamps size and
 * then origin. FENAUFFENPOSITIONIEREN and keepFramedOnScreen run that chain, the latter with the
 * frame added to the client size. A ScreenKeeper child object reruns it at each show and move of a
 * top-level window until the window has a frame, then removes itself. setTransientFor writes the
 * X11 transient hint directly and keeps the toolkit's first hint on the widget so that a null
 * owner can restore it.
 */
#include "appkit/winfunc.h"

#include "platform/fw/fw_windows.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

QRect primaryGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the null QRect has width and height 0, so centring then uses a
    // zero-sized reference.
    return screen ? screen->geometry() : QRect();
}

int captionHeight()
{
    // Without a style the title bar counts as 0 pixels high, so centring then uses the full
    // reference height.
    return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight)
                                 : 0;
}

// Sets the origin; (x, y) relative to the owner's canvas for an owned window,
// to the parent for a child, to the desktop for a window without owner.
void setOrigin(QWidget* window, int x, int y)
{
    QPoint origin(x, y);
    // Only a top-level window with a parent is owned; its owner-relative point is mapped to
    // desktop coordinates because move() on a window takes those, while a child's move() is
    // already parent-relative.
    if (window->isWindow() && window->parentWidget())
        origin = window->parentWidget()->mapToGlobal(origin);
    window->move(origin);
}

} // namespace

int GETFIRSTMONITORWIDTH()
{
    return primaryGeometry().width();
}

int GETFIRSTMONITORHEIGHT()
{
    return primaryGeometry().height();
}

int GETMONITORWIDTH()
{
    if (QGuiApplication::screens().size() > 1)
        return QGuiApplication::primaryScreen()->virtualSize().width();
    return GETFIRSTMONITORWIDTH();
}

int GETMONITORHEIGHT()
{
    if (QGuiApplication::screens().size() > 1)
        return QGuiApplication::primaryScreen()->virtualSize().height();
    return GETFIRSTMONITORHEIGHT();
}

void FENAUFFENZENTRIEREN(QWidget* window)
{
    if (!window)
        return;
    const QSize size = fw::outerSize(window);
    const int halfWidth = size.width() / 2;
    const int halfHeight = size.height() / 2;
    const QWidget* owner = window->parentWidget();
    if (!owner) {
        const QRect screen = primaryGeometry();
        const int centreX = screen.width() / 2;
        // The caption is taken off before halving: screen 1080 high, caption 30 and window 400
        // high give centreY 525 and a top of 325 below the screen's top.
        const int centreY = (screen.height() - captionHeight()) / 2;
        window->move(screen.topLeft() + QPoint(centreX - halfWidth, centreY - halfHeight));
        return;
    }
    const QSize ownerSize = fw::outerSize(owner);
    const int centreX = ownerSize.width() / 2;
    const int centreY = (ownerSize.height() - captionHeight()) / 2;
    setOrigin(window, centreX - halfWidth, centreY - halfHeight);
}

void FENZENTRIEREN(QWidget* window)
{
    if (!window)
        return;
    const QSize size = fw::outerSize(window);
    const QRect screen = primaryGeometry();
    // For non-negative sizes the shift halves like /2: width 801 gives 400, so on a 1920 wide
    // screen x is 560.
    const int x = screen.width() / 2 - (size.width() >> 1);
    const int y = screen.height() / 2 - (size.height() >> 1);
    window->move(screen.topLeft() + QPoint(x, y));
}

std::vector<QRect> coveredAreas(const std::vector<QRect>& screens)
{
    // The screens' edges cut the desktop into a grid of cells; each cell lies
    // wholly on some screen or on none. A covered area is a block of cells
    // that are all on screens and that no row or column of such cells
    // extends. A few screens give a few dozen cells at most.
    std::vector<int> xs, ys;
    for (const QRect& screen : screens) {
        if (screen.isEmpty())
            continue;
        // right()+1 and bottom()+1 are exclusive far edges, so screens side by side share one edge
        // value and their cells abut without a gap.
        xs.insert(xs.end(), {screen.left(), screen.right() + 1});
        ys.insert(ys.end(), {screen.top(), screen.bottom() + 1});
    }
    const auto sortUnique = [](std::vector<int>& edges) {
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    };
    sortUnique(xs);
    sortUnique(ys);
    // Fewer than two distinct edges on either axis means there were no screens or all were empty.
    if (xs.size() < 2 || ys.size() < 2)
        return {};
    const std::size_t columns = xs.size() - 1, rows = ys.size() - 1;

    // covered(i, j): cell column i, row j is on a screen; sums(i, j): the
    // covered cells of columns < i and rows < j.
    std::vector<long long> sums((columns + 1) * (rows + 1), 0);
    // Row-major index into the (columns+1) x (rows+1) table; row 0 and column 0 stay 0 as the base
    // of the sums.
    const auto sum = [&](std::size_t i, std::size_t j) -> long long& {
        return sums[i * (rows + 1) + j];
    };
    for (std::size_t i = 0; i < columns; ++i)
        for (std::size_t j = 0; j < rows; ++j) {
            // One corner suffices: no screen edge crosses a cell's interior, so a screen holding
            // its top-left corner holds the whole cell.
            const QPoint corner(xs[i], ys[j]);
            const bool covered =
                std::any_of(screens.begin(), screens.end(),
                            [&](const QRect& screen) { return screen.contains(corner); });
            // Two-dimensional prefix sum by inclusion and exclusion, so a block's covered count
            // can later be read in constant time.
            sum(i + 1, j + 1) = sum(i, j + 1) + sum(i + 1, j) - sum(i, j) + (covered ? 1 : 0);
        }
    // Whether the cells of columns [a, b) and rows [c, d) are all covered
    // (an empty block is not).
    const auto full = [&](std::size_t a, std::size_t b, std::size_t c, std::size_t d) {
        if (a >= b || c >= d)
            return false;
        // Covered cells of the block from four lookups; the block is full when that equals its
        // number of cells.
        const long long n = sum(b, d) - sum(a, d) - sum(b, c) + sum(a, c);
        return n == static_cast<long long>((b - a) * (d - c));
    };

    std::vector<QRect> areas;
    // Every block of cells is tried: three screens give at most 5 edges per axis, 4 x 4 cells and
    // 10 x 10 = 100 blocks.
    for (std::size_t a = 0; a < columns; ++a)
        for (std::size_t b = a + 1; b <= columns; ++b)
            for (std::size_t c = 0; c < rows; ++c)
                for (std::size_t d = c + 1; d <= rows; ++d) {
                    if (!full(a, b, c, d))
                        continue;
                    // A full block that a full strip beside it could extend lies inside a larger
                    // full block, so only blocks that cannot grow are kept.
                    const bool grows =
                        (a > 0 && full(a - 1, a, c, d)) || (b < columns && full(b, b + 1, c, d)) ||
                        (c > 0 && full(a, b, c - 1, c)) || (d < rows && full(a, b, d, d + 1));
                    if (!grows)
                        areas.emplace_back(QPoint(xs[a], ys[c]), QPoint(xs[b] - 1, ys[d] - 1));
                }
    // Areas on the primary screen first, then those on the second, ...
    const auto firstScreen = [&](const QRect& area) {
        const auto on = std::find_if(screens.begin(), screens.end(),
                                     [&](const QRect& screen) { return area.intersects(screen); });
        // Index of the first screen the area intersects; stable_sort keeps the grid order among
        // areas of one screen.
        return on - screens.begin();
    };
    std::stable_sort(areas.begin(), areas.end(), [&](const QRect& l, const QRect& r) {
        return firstScreen(l) < firstScreen(r);
    });
    return areas;
}

QRect areaHolding(const QRect& window, const std::vector<QRect>& screens, QSize least)
{
    std::vector<QRect> areas = coveredAreas(screens);
    const auto tooSmall = [least](const QRect& area) {
        return area.width() < least.width() || area.height() < least.height();
    };
    // Too small areas are dropped only while some area is big enough; when all are too small all
    // stay, so a window still gets an area.
    if (!std::all_of(areas.begin(), areas.end(), tooSmall))
        areas.erase(std::remove_if(areas.begin(), areas.end(), tooSmall), areas.end());
    if (areas.empty())
        return window;
    // The overlap in pixels, else the gap (squared distance between the
    // rectangles); the earlier area wins a tie.
    const auto overlap = [&](const QRect& area) {
        const QRect common = window & area;
        // The product is taken in long long so a large width times height does not overflow int.
        return common.isEmpty() ? 0LL : 1LL * common.width() * common.height();
    };
    const auto gap = [&](const QRect& area) {
        // Per axis the distance is 0 when the ranges overlap, else the positive difference: window
        // left 2000 and area right 1919 give dx 81.
        const long long dx =
            std::max({0, area.left() - window.right(), window.left() - area.right()});
        const long long dy =
            std::max({0, area.top() - window.bottom(), window.top() - area.bottom()});
        return dx * dx + dy * dy;
    };
    const QRect* best = &areas.front();
    for (const QRect& area : areas) {
        const long long common = overlap(area), bestCommon = overlap(*best);
        // Strictly greater keeps the earlier area on a tie; the gap decides only while neither
        // area overlaps.
        if (common > bestCommon || (common == 0 && bestCommon == 0 && gap(area) < gap(*best)))
            best = &area;
    }
    return *best;
}

std::vector<QRect> currentScreens(bool available)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {QRect(0, 0, 1920, 1080)};
    const auto area = [available](const QScreen* screen) {
        return available ? screen->availableGeometry() : screen->geometry();
    };
    // The primary goes first, so coveredAreas sorts its areas first and areaHolding prefers them
    // on ties.
    std::vector<QRect> screens{area(primary)};
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            screens.push_back(area(screen));
    return screens;
}

QRect keepInside(const QRect& window, const QRect& area)
{
    // Size is held first because the origin clamp uses it: an area at 0 that is 1920 wide, with x
    // 1800 and width 300, gives x 1620.
    const int w = std::min(std::max(window.width(), kMinWindowSize), area.width());
    const int h = std::min(std::max(window.height(), kMinWindowSize), area.height());
    const int x = std::min(std::max(window.x(), area.left()), area.right() + 1 - w);
    const int y = std::min(std::max(window.y(), area.top()), area.bottom() + 1 - h);
    return QRect(x, y, w, h);
}

QRect keepFramedOnScreen(const QRect& window, QSize frame, const std::vector<QRect>& screens)
{
    // The minimum is applied to the client before the frame is added, so the framed rectangle
    // always keeps room for 100 client pixels.
    const QSize client(std::max(window.width(), kMinWindowSize),
                       std::max(window.height(), kMinWindowSize));
    const QRect framed(window.topLeft(), client + frame);
    const QSize least = QSize(kMinWindowSize, kMinWindowSize) + frame;
    const QRect outer = keepInside(framed, areaHolding(framed, screens, least));
    // Taking the frame back off could go negative when the area is smaller than the frame;
    // expandedTo holds the client size at zero then.
    return QRect(outer.topLeft(), (outer.size() - frame).expandedTo(QSize(0, 0)));
}

namespace {

// Keeps its window on its screen at each show and move until the window
// manager has given the window a frame (see keepWindowOnItsScreen).
class ScreenKeeper : public QObject {
public:
    static constexpr const char* kName = "lsx-screen-keeper";

    explicit ScreenKeeper(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(kName);
    }

    void keep()
    {
        // Hidden windows and minimized, maximized or full-screen ones are left untouched; the
        // keeper stays for a later show or move.
        if (!window_->isVisible() ||
            (window_->windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        // Outer size minus client size is zero until a window manager frames the window; a
        // negative difference leaves the window as it is.
        const QSize frame = fw::outerSize(window_) - window_->size();
        if (frame.width() < 0 || frame.height() < 0)
            return;
        const QRect now(window_->pos(), window_->size());
        const QRect placed = keepFramedOnScreen(now, frame, currentScreens(true));
        if (placed.size() != now.size())
            window_->resize(placed.size());
        // Moving only on change matters: move() sends a Move event back into this filter, and that
        // second pass finds the window placed and changes nothing.
        if (placed.topLeft() != now.topLeft())
            window_->move(placed.topLeft());
        // With a frame the keeper is done: the filter is removed, the name cleared so a new keeper
        // can be installed later, and deletion deferred because this may run inside eventFilter.
        if (!frame.isNull()) {
            window_->removeEventFilter(this);
            setObjectName(QString());
            deleteLater();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::Move))
            keep();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
};

} // namespace

void keepWindowOnItsScreen(QWidget* window)
{
    // Owned windows and windows whose direct children already include a keeper by name are
    // skipped, so repeated calls install one keeper.
    if (!window || window->parentWidget() ||
        window->findChild<QObject*>(ScreenKeeper::kName, Qt::FindDirectChildrenOnly))
        return;
    auto* keeper = new ScreenKeeper(window);
    window->installEventFilter(keeper);
    // Placing at once covers a window already shown; a hidden one waits for its Show event.
    keeper->keep();
}

void FENAUFFENPOSITIONIEREN(QWidget* window, int x, int y, std::optional<int> width,
                            std::optional<int> height, bool flip)
{
    if (!window)
        return;
    const QSize current = fw::outerSize(window);
    const int w = width.value_or(current.width());
    const int h = height.value_or(current.height());

    const QWidget* owner = window->parentWidget();
    // The flip uses h as given: owner 600 high, h 200 and y 50 give y 350 from the top.
    if (flip)
        y = (owner ? owner->height() : primaryGeometry().height()) - h - y;
    // An owned window's area is the owner's canvas in owner coordinates, matching setOrigin below.
    const QRect area = owner ? QRect(0, 0, owner->width(), owner->height())
                             : areaHolding(QRect(x, y, w, h), currentScreens());
    const QRect placed = keepInside(QRect(x, y, w, h), area);

    fw::setOuterSize(window, placed.size());
    if (owner)
        setOrigin(window, placed.x(), placed.y());
    else
        window->move(placed.topLeft());
}

namespace {

// The hint the toolkit gave a window, kept on the widget before it is first
// changed: the window it named (0: the window had none).
constexpr const char* kOwnHint = "lsx_transient_for_own";

// The window a window's transient hint names; 0 when it has none.
xcb_window_t transientHint(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    xcb_window_t named = 0;
    // The hint is one 32-bit window id; a missing reply or property leaves 0. xcb replies are
    // allocated with malloc, hence free().
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&named, xcb_get_property_value(reply), sizeof named);
    std::free(reply);
    return named;
}

} // namespace

void setTransientFor(QWidget* window, const QWidget* owner)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !window->testAttribute(Qt::WA_WState_Created))
        return;
    xcb_connection_t* connection = x11->connection();
    const auto native = static_cast<xcb_window_t>(window->winId());
    // The toolkit's hint is read only before the first change and kept as a property; later calls
    // restore that kept value, not what the window carries now.
    if (!window->property(kOwnHint).isValid())
        window->setProperty(kOwnHint, static_cast<qulonglong>(transientHint(connection, native)));
    xcb_window_t named = static_cast<xcb_window_t>(window->property(kOwnHint).toULongLong());
    if (owner) {
        // The hint must name a top-level window, so the owner's top-level window is used.
        owner = owner->window();
        if (!owner->testAttribute(Qt::WA_WState_Created))
            return; // an owner without a native window cannot be named
        named = static_cast<xcb_window_t>(owner->winId());
    }
    // Zero means neither an owner nor an original hint, so the property is deleted instead of
    // naming window 0.
    if (named != 0)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, native, XCB_ATOM_WM_TRANSIENT_FOR,
                            XCB_ATOM_WINDOW, 32, 1, &named);
    else
        xcb_delete_property(connection, native, XCB_ATOM_WM_TRANSIENT_FOR);
    // Flushing sends the request now instead of at the toolkit's next flush.
    xcb_flush(connection);
}
