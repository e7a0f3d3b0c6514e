// main() of widget tests: an offscreen QApplication unless a display is asked for, and the
// program's resources.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "framework/core/AfxResources.h"
#include "res/ProgramResources.h"

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    AfxSetResources(res::ProgramResources());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
