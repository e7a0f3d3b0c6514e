#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>

int main(int argc, char** argv) {
    // A send to a dead peer must be safe without the signal being ignored: keep its default
    // action, which would end this process.
    std::signal(SIGPIPE, SIG_DFL);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
