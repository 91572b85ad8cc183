#include "platform/fw/fw_windows.h"

#include <QEvent>
#include <QPointer>
#include <QWindowStateChangeEvent>
#include <QWindow>

#include <algorithm>

namespace fw {

TopAppWindow::TopAppWindow(QWidget* owner) : QMainWindow(owner)
{
    if (owner)
        setWindowFlag(Qt::Window, true);
}

ChildAppWindow::ChildAppWindow(QWidget* owner) : QWidget(owner) {}

DataWindow::DataWindow(QWidget* owner) : QWidget(owner) {}

DialogWindow::DialogWindow(QWidget* owner) : QDialog(owner) {}

ShellWindow::ShellWindow(QWidget* owner) : QMainWindow(owner)
{
    if (owner)
        setWindowFlag(Qt::Window, true);
    setClient(new QMdiArea(this));
}

void ShellWindow::setClient(QMdiArea* client)
{
    client_ = client;
    setCentralWidget(client); // deletes the previous client
}

namespace {

// The window types the X11 platform plugin reads from the window before it
// creates the native window (its values of the EWMH window-type atoms).
constexpr const char* kX11WindowTypeProperty = "_q_xcb_wm_window_type";
constexpr int kX11TypeToolbar = 0x08;

// Sets the window type once the native window exists, before it is mapped.
// Creating the native window early instead would fix its position as that
// of the client area, not of the frame.
class ToolbarTypeSetter : public QObject {
public:
    explicit ToolbarTypeSetter(QWidget* window) : QObject(window), window_(window) {}

    static void apply(QWindow* handle)
    {
        // The plugin lists the types in its own order: toolbar first, then
        // the type of the flags (utility for a tool window) and normal. It
        // reads them when it creates the native window and when the flags
        // change.
        if (handle->property(kX11WindowTypeProperty).toInt() == kX11TypeToolbar)
            return;
        handle->setProperty(kX11WindowTypeProperty, kX11TypeToolbar);
        if (!handle->handle())
            return;
        const Qt::WindowFlags flags = handle->flags();
        handle->setFlags(flags ^ Qt::WindowTransparentForInput);
        handle->setFlags(flags);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::WinIdChange && window_->windowHandle())
            apply(window_->windowHandle());
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
};

class MaximisedRefuser : public QObject {
public:
    explicit MaximisedRefuser(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::WindowStateChange &&
            window_->isMaximized() && !pending_) {
            // After the state change has run through: the window manager
            // sees the request to leave the state as a new one.
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    pending_ = false;
                    if (window_ && window_->isMaximized())
                        window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> window_;
    bool pending_ = false;
};

QSize frameOf(const QWidget* window)
{
    return window->isWindow() ? window->frameGeometry().size() - window->size() : QSize(0, 0);
}

void resizeWithin(QWidget* window, QSize outer)
{
    const QSize frame = frameOf(window);
    window->resize(std::max(0, outer.width() - frame.width()),
                   std::max(0, outer.height() - frame.height()));
}

// Waits for the first frame of a window that had none when its outer size
// was set, sets the size again less that frame, and ends. The window
// manager's frame arrives with the move that follows the first show.
//
// What the window's owner does in the meantime wins: once the window is
// resized by anyone else (to a size other than the one set last), or
// minimised, maximised or made full screen, the keeper stands down and
// leaves the window as it is.
class OuterSizeKeeper : public QObject {
public:
    OuterSizeKeeper(QWidget* window, QSize outer)
        : QObject(window), window_(window), outer_(outer), set_(window->size())
    {
        setObjectName(kName);
    }
    // The window's keeper, if it has one (found by name: the class has no
    // meta-object of its own to cast by).
    static OuterSizeKeeper* of(const QWidget* window)
    {
        return static_cast<OuterSizeKeeper*>(
            window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    }
    // A new outer size, just set on the window.
    void setOuter(QSize outer)
    {
        outer_ = outer;
        set_ = window_->size();
    }
    // Ends the keeper now, without touching the window.
    void standDown()
    {
        window_->removeEventFilter(this);
        setObjectName(QString());
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return QObject::eventFilter(watched, event);
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowStateChange) {
            const auto* change = static_cast<const QWindowStateChangeEvent*>(event);
            if ((change->oldState() ^ window_->windowState()) & kSizedStates)
                standDown();
        } else if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show) {
            // A resize of a hidden window comes as an event only when it is
            // shown; the size tells at every event.
            if (window_->size() != set_ || (window_->windowState() & kSizedStates)) {
                standDown();
            } else if (type != QEvent::Resize && !frameOf(window_).isNull()) {
                standDown();
                resizeWithin(window_, outer_);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr const char* kName = "lsx-outer-size-keeper";
    static constexpr Qt::WindowStates kSizedStates =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    QWidget* window_;
    QSize outer_;
    // The window's size when the outer size was set.
    QSize set_;
};

} // namespace

QSize outerSize(const QWidget* window)
{
    return window->isWindow() ? window->frameGeometry().size() : window->size();
}

void setOuterSize(QWidget* window, QSize outer)
{
    resizeWithin(window, outer);
    OuterSizeKeeper* keeper = OuterSizeKeeper::of(window);
    if (!window->isWindow() || !frameOf(window).isNull()) {
        if (keeper)
            keeper->standDown();
        return;
    }
    if (keeper) {
        keeper->setOuter(outer);
        return;
    }
    window->installEventFilter(new OuterSizeKeeper(window, outer));
}

void preferToolbarType(QWidget* window)
{
    window->installEventFilter(new ToolbarTypeSetter(window));
    if (window->windowHandle())
        ToolbarTypeSetter::apply(window->windowHandle());
}

void refuseMaximised(QWidget* window)
{
    window->installEventFilter(new MaximisedRefuser(window));
}

} // namespace fw
