// The outer size of a top-level window set before the window manager's frame
// is known: kept once the frame arrives, unless the window's owner has
// resized the window or changed its state in the meantime. The offscreen
// screen of these tests frames every normal top-level window when it is
// shown (2 pixels on each side), as a window manager would.
#include "platform/fw/fw_windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Shows the window and lets the frame and the keeper's reply arrive.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QSize frameOf(const QWidget& window)
{
    return window.frameGeometry().size() - window.size();
}

TEST(OuterSize, TheFrameArrivingAfterTheShowIsTakenOff)
{
    QWidget window;
    fw::setOuterSize(&window, QSize(400, 300));
    // No frame yet: the window's own area is the whole outer size for now.
    EXPECT_EQ(window.size(), QSize(400, 300));
    window.show();
    settle();
    // The platform frames its windows; the frame is taken off the size.
    ASSERT_FALSE(frameOf(window).isNull());
    EXPECT_EQ(fw::outerSize(&window), QSize(400, 300));
    EXPECT_EQ(window.size(), QSize(400, 300) - frameOf(window));

    // Framed: a new outer size applies at once and stays.
    fw::setOuterSize(&window, QSize(500, 350));
    settle();
    EXPECT_EQ(fw::outerSize(&window), QSize(500, 350));
}

TEST(OuterSize, WhatTheOwnerDoesBeforeTheFrameArrivesStands)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        std::function<void(QWidget&)> act; // after setOuterSize(400 x 300), shows the window
        std::function<void(const QWidget&)> check;
    };
    const Case cases[] = {
        {"resized, then shown",
         [](QWidget& w) {
             w.resize(700, 500);
             w.show();
         },
         [](const QWidget& w) { EXPECT_EQ(w.size(), QSize(700, 500)); }},
        {"shown maximised", [](QWidget& w) { w.showMaximized(); },
         [&](const QWidget& w) {
             EXPECT_TRUE(w.isMaximized());
             EXPECT_EQ(w.frameGeometry().size(), screen.size());
         }},
        {"shown full screen", [](QWidget& w) { w.showFullScreen(); },
         [&](const QWidget& w) {
             EXPECT_TRUE(w.isFullScreen());
             EXPECT_EQ(w.geometry(), QGuiApplication::primaryScreen()->geometry());
         }},
        // Neither of these changes the size: the outer size is kept.
        {"moved, then shown",
         [](QWidget& w) {
             w.move(40, 30);
             w.show();
         },
         [](const QWidget& w) { EXPECT_EQ(fw::outerSize(&w), QSize(400, 300)); }},
        {"a new outer size, then shown",
         [](QWidget& w) {
             fw::setOuterSize(&w, QSize(450, 320));
             w.show();
         },
         [](const QWidget& w) { EXPECT_EQ(fw::outerSize(&w), QSize(450, 320)); }},
        {"resized, a new outer size, then shown",
         [](QWidget& w) {
             w.resize(700, 500);
             fw::setOuterSize(&w, QSize(450, 320));
             w.show();
         },
         [](const QWidget& w) { EXPECT_EQ(fw::outerSize(&w), QSize(450, 320)); }},
        // The keeper stood down at the first state change; the later outer
        // size has a keeper of its own.
        {"maximised and back while hidden, a new outer size, then shown",
         [](QWidget& w) {
             w.setWindowState(Qt::WindowMaximized);
             w.setWindowState(Qt::WindowNoState);
             fw::setOuterSize(&w, QSize(450, 320));
             w.show();
         },
         [](const QWidget& w) { EXPECT_EQ(fw::outerSize(&w), QSize(450, 320)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto window = std::make_unique<QWidget>();
        fw::setOuterSize(window.get(), QSize(400, 300));
        c.act(*window);
        settle();
        c.check(*window);
    }
}

} // namespace
