// Runs the GoogleTest cases of a test program that has no application
// object of its own (or makes it in a test suite's set-up), in a private
// home folder. Every test program that does not link the GUI main links it.
#include "lib/process.h"
#include "tests/common/private_home.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The process as the program sets it up.
    lsx::setUpProcess();
    const lsxtest::PrivateHome home;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
