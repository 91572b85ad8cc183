// The message popups on a real X display with a window manager (run by
// popups_front.sh under Xvfb and openbox): every message puts its popup in
// front, also after the user clicked the main window, and never takes the
// focus from it; popups standing when a box of the main window opens stay
// above the main window while the box is up, the box above them; popups
// shown anew near a box stand where the stack puts them. The offscreen
// platform has no stacking order and no window frames to look at.
//
// Usage: ui_popups_front_probe PROGDATA_FOLDER
// Reads the stacking order and the active window from the root window
// (xprop) and clicks with xdotool. Prints one line per check; exit code 0
// when all passed, 1 when one failed, 2 when the display or a tool failed.
#include "settings/globals.h"
#include "ui/dlgmsg.h"
#include "ui/waitbox.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The output of a tool, or nothing when it failed.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::printf("%s failed: %s\n", qPrintable(program),
                    qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
        return {};
    }
    // Never null on success, also when the tool printed nothing.
    return QString::fromLocal8Bit(process.readAllStandardOutput()) + QLatin1Char('\n');
}

// The windows a window manager's property of the root window lists; the
// property is named without the prefix all such properties share (an
// underscore, then NET and an underscore), e.g. "ACTIVE_WINDOW".
std::vector<WId> windowsOf(const QString& netProperty)
{
    std::vector<WId> windows;
    const QString text =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-root"), QLatin1Char('_') + QStringLiteral("NET_") + netProperty});
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(text); it.hasNext();)
        windows.push_back(static_cast<WId>(it.next().captured(0).toULongLong(nullptr, 16)));
    return windows;
}

// Bottom to top.
std::vector<WId> stacking()
{
    return windowsOf(QStringLiteral("CLIENT_LIST_STACKING"));
}

WId activeWindow()
{
    const std::vector<WId> active = windowsOf(QStringLiteral("ACTIVE_WINDOW"));
    return active.empty() ? 0 : active.front();
}

// -1 when the window is not listed.
int level(WId window)
{
    const std::vector<WId> order = stacking();
    const auto at = std::find(order.begin(), order.end(), window);
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

bool above(const QWidget* upper, const QWidget* lower)
{
    const int up = level(upper->winId());
    const int low = level(lower->winId());
    return up >= 0 && low >= 0 && up > low;
}

// A window's frame on the screen as the X server has it: the client area
// grown by the frame the window manager reports; nothing when a tool failed
// or the window has no frame.
std::optional<QRect> frameOnScreen(const QWidget* window)
{
    const QString id = QString::number(window->winId());
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const QString extents =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-id"), id, QLatin1Char('_') + QStringLiteral("NET_FRAME_EXTENTS")});
    static const QRegularExpression client(
        QStringLiteral("Absolute upper-left X:\\s+(-?\\d+).*Absolute upper-left Y:\\s+(-?\\d+)"
                       ".*Width:\\s+(\\d+).*Height:\\s+(\\d+)"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression frame(
        QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    const auto c = client.match(info);
    const auto f = frame.match(extents);
    if (!c.hasMatch() || !f.hasMatch())
        return std::nullopt;
    const int left = f.captured(1).toInt(), right = f.captured(2).toInt();
    const int top = f.captured(3).toInt(), bottom = f.captured(4).toInt();
    if (left + right + top + bottom == 0)
        return std::nullopt;
    return QRect(c.captured(1).toInt() - left, c.captured(2).toInt() - top,
                 c.captured(3).toInt() + left + right, c.captured(4).toInt() + top + bottom);
}

// Lets events run until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int ms = 8000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    return true;
}

// A click of the user into the window (through the server, as a mouse
// would): into its middle, or at a point of its client area.
bool clickInto(const QWidget& window, std::optional<QPoint> at = std::nullopt)
{
    const QPoint point = window.mapToGlobal(at.value_or(window.rect().center()));
    return !run(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(point.x()),
                 QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")})
                .isNull();
}

int failures = 0;

void check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGDATA_FOLDER\n", argv[0]);
        return 2;
    }
    gcPfadProgData = std::string(argv[1]) + "/";
    gcSprache = "eng";

    QWidget main;
    main.setWindowTitle(QStringLiteral("popups-front-main"));
    main.resize(900, 600);
    main.move(100, 100);
    main.show();
    if (!waitFor([&] { return level(main.winId()) >= 0 && activeWindow() == main.winId(); })) {
        std::printf("no window manager manages the main window\n");
        return 2;
    }

    goMsg = new DLGMSG();
    WAITBOX* hint = goMsg->hintPopup();
    WAITBOX* error = goMsg->errorPopup();

    goMsg->MELDUNGHINWEIS("The first hint.");
    check(waitFor([&] { return above(hint, &main); }), "a new popup comes in front");

    // The user clicks the main window: it comes in front of the popups
    // on screen.
    const auto clickMain = [&] {
        if (!clickInto(main)) {
            std::printf("xdotool could not click\n");
            std::exit(2);
        }
        return waitFor([&] {
            for (const WAITBOX* popup : {goMsg->errorPopup(), goMsg->successPopup(), hint})
                if (popup->isVisible() && !above(&main, popup))
                    return false;
            return true;
        });
    };
    check(clickMain(), "a click brings the main window in front of the popup");

    // A new text for the visible popup (it waits for the minimum display
    // time of the first): in front again, the focus stays.
    goMsg->MELDUNGHINWEIS("The second hint, a new text.");
    check(waitFor([&] { return above(hint, &main); }), "a new text brings its popup in front");
    check(activeWindow() == main.winId(), "the popup leaves the focus where it was");

    // The same text again: nothing is laid out, the popup comes in front.
    check(clickMain(), "a second click");
    goMsg->MELDUNGHINWEIS("The second hint, a new text.");
    check(waitFor([&] { return above(hint, &main); }), "the same text brings its popup in front");
    check(activeWindow() == main.winId(), "still no focus taken");

    // Another kind while the hint is up: both in front of the main window.
    check(clickMain(), "a third click");
    goMsg->MELDUNGFEHLER("An error.");
    check(waitFor([&] { return above(error, &main) && above(hint, &main); }),
          "the error and the hint below it both in front");
    check(activeWindow() == main.winId(), "no focus taken by the error");

    // Popups standing when a box of the main window opens (a refused copy's
    // reason under the question that follows it, a run's result under a
    // dialog): above the main window while the box is up, the box above
    // them, also after a click into the box has the window manager raise
    // the main window with it; ordinary popups again once it is closed.
    enum class Box { Question, WindowModalDialog };
    struct BoxRow {
        const char* what;
        std::vector<WAITBOX*> popups; // shown in this order
        Box box;
    };
    WAITBOX* success = goMsg->successPopup();
    const std::vector<BoxRow> boxRows = {
        {"an error, then a question", {error}, Box::Question},
        {"a success, then a window-modal dialog", {success}, Box::WindowModalDialog},
        {"a hint and an error, then a question", {hint, error}, Box::Question},
    };
    int serial = 0;
    for (const BoxRow& row : boxRows) {
        std::printf("-- %s\n", row.what);
        check(clickMain(), "a click into the main window first");
        for (WAITBOX* popup : row.popups) {
            const std::string text = "Message " + std::to_string(++serial) + ".";
            if (popup == error)
                goMsg->MELDUNGFEHLER(text);
            else if (popup == success)
                goMsg->MELDUNGERFOLG(text);
            else
                goMsg->MELDUNGHINWEIS(text);
        }
        // At once, as the program opens a box right after a message.
        QDialog* box = nullptr;
        if (row.box == Box::Question) {
            box = new QMessageBox(QMessageBox::Question, QStringLiteral("Lattisculpt"),
                                  QStringLiteral("Do you want to keep a copy?"),
                                  QMessageBox::Yes | QMessageBox::No, &main);
            box->setWindowModality(Qt::ApplicationModal);
        } else {
            box = new QDialog(&main);
            box->resize(320, 200);
            box->setWindowModality(Qt::WindowModal);
        }
        box->setWindowTitle(QStringLiteral("popups-front-box"));
        box->show();
        const auto orderHolds = [&] {
            if (!above(box, &main))
                return false;
            for (WAITBOX* popup : row.popups)
                if (!above(popup, &main) || !above(box, popup))
                    return false;
            return true;
        };
        const auto settled = [&] {
            // Lets the window manager answer what it was just asked.
            for (int i = 0; i < 6; ++i) {
                QApplication::processEvents(QEventLoop::AllEvents, 50);
                QThread::msleep(50);
            }
        };
        check(waitFor([&] { return level(box->winId()) >= 0 && activeWindow() == box->winId(); }),
              "the box is up and has the focus");
        settled();
        check(orderHolds(), "the popups above the main window, the box above them");
        if (!clickInto(*box, QPoint(6, 6))) {
            std::printf("xdotool could not click\n");
            return 2;
        }
        settled();
        check(waitFor(orderHolds), "so also after a click into the box");
        check(activeWindow() == box->winId(), "the box keeps the focus");

        box->hide();
        delete box;
        settled();
        check(clickMain(), "after the box, a click brings the main window in front again");
    }

    // Popups shown anew just before a box opens, while it is up, and right
    // after it closed stand where the stack puts them: the frames at the
    // left margin, the first at the top margin, each right below the one
    // above it. A hidden popup has no frame (the window manager takes it
    // away, and may tell the toolkit so): placed by the frame the toolkit
    // believes in, it would stand with its title bar above the screen.
    const auto stackedOnScreen = [&] {
        std::vector<QRect> frames;
        for (const WAITBOX* popup : {error, success, hint})
            if (popup->isVisible()) {
                const std::optional<QRect> frame = frameOnScreen(popup);
                if (!frame)
                    return false;
                frames.push_back(*frame);
            }
        std::sort(frames.begin(), frames.end(),
                  [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        int top = DLGMSG::kScreenMargin;
        for (const QRect& frame : frames) {
            if (frame.topLeft() != QPoint(DLGMSG::kScreenMargin, top)) {
                std::printf("a popup's frame at %d,%d, not at %d,%d\n", frame.x(), frame.y(),
                            DLGMSG::kScreenMargin, top);
                return false;
            }
            top = frame.bottom() + 1;
        }
        return !frames.empty();
    };
    const auto settle = [] {
        for (int i = 0; i < 6; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(50);
        }
    };
    const std::function<void(const std::string&)> messages[] = {
        [](const std::string& text) { goMsg->MELDUNGFEHLER(text); },
        [](const std::string& text) { goMsg->MELDUNGERFOLG(text); },
        [](const std::string& text) { goMsg->MELDUNGHINWEIS(text); },
    };
    enum class When { BeforeTheBox, AsTheBoxOpens, WhileTheBoxIsUp };
    const struct {
        const char* what;
        When when;
    } placeRows[] = {
        {"a popup shown anew just before a box", When::BeforeTheBox},
        {"a popup shown anew as a box opens", When::AsTheBoxOpens},
        {"a popup shown anew while a box is up", When::WhileTheBoxIsUp},
    };
    // The window manager and the toolkit race: each row a few times.
    for (int round = 0; round < 4; ++round)
        for (std::size_t r = 0; r < std::size(placeRows); ++r) {
            std::printf("-- %s\n", placeRows[r].what);
            // Hidden, and the toolkit has heard of it.
            goMsg->HIDEFEHLER().HIDEERFOLG().HIDEHINWEIS();
            settle();
            const std::string text = "Message " + std::to_string(++serial) + ".";
            const auto& say = messages[(r + round) % 3];
            QMessageBox box(QMessageBox::Question, QStringLiteral("popups-front-box"),
                            QStringLiteral("Do you want to keep a copy?"),
                            QMessageBox::Yes | QMessageBox::No, &main);
            box.setWindowModality(Qt::ApplicationModal);
            if (placeRows[r].when == When::BeforeTheBox)
                say(text);
            box.show();
            if (placeRows[r].when == When::AsTheBoxOpens)
                say(text);
            settle();
            if (placeRows[r].when == When::WhileTheBoxIsUp)
                say(text);
            settle();
            check(stackedOnScreen(), "the popup where the stack puts it while the box is up");
            box.hide();
            messages[(r + round + 1) % 3]("After the box " + std::to_string(serial) + ".");
            settle();
            check(stackedOnScreen(), "a popup shown right after the box, and the first below it");
        }

    goMsg->DESTROY();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
