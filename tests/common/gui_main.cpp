// Runs the GoogleTest cases of a GUI test program inside one QApplication
// (offscreen, Fusion style, numbers in the C locale), in a private home
// folder. Every GUI test program links it (lsx_gui_test_main).
#include "lib/process.h"
#include "tests/common/private_home.h"

#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    // The process as the program sets it up.
    lsx::setUpProcess();
    const lsxtest::PrivateHome home;
    ::testing::InitGoogleTest(&argc, argv);
    // The test's environment names the offscreen screen; listing the tests
    // at build time runs without it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
