// The application object of the GUI tests. The test environment normally
// selects the offscreen platform with one 1920 x 1080 screen; when a test is
// started without that environment, the same defaults are set here.
#pragma once

#include <QApplication>

#include <cstdlib>

inline void ensureTestApplication(const char* name)
{
    if (QApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM",
             "offscreen:configfile=" LSX_SOURCE_DIR "/tests/offscreen-screen.json", 0);
    ::setenv("QT_STYLE_OVERRIDE", "Fusion", 0);
    static int argc = 1;
    static char program[64];
    static char* argv[] = {program, nullptr};
    std::snprintf(program, sizeof program, "%s", name);
    new QApplication(argc, argv);
}
