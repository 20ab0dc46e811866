#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Every test binary runs with a real QApplication, offscreen unless told
// otherwise, so the window and message boxes are the real ones.
int main(int argc, char* argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
