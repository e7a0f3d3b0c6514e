// main() of the tests without a display: the program's resources are set, as the program sets them.
#include <gtest/gtest.h>

#include "framework/core/AfxResources.h"
#include "res/ProgramResources.h"

int main(int argc, char** argv) {
    AfxSetResources(res::ProgramResources());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
