// Unit tests run headless: one application object for the whole run, errors
// collected instead of shown in a box.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Application.h"
#include "Forms.h"
#include "TestSupport.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Headless unless told otherwise (ctest's test discovery runs without the test environment).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    TApplication app(qtArgc, qtArgv);
    app.OnException = [](TObject*, const std::string& Message) { ShownErrors().push_back(Message); };
    return RUN_ALL_TESTS();
}
