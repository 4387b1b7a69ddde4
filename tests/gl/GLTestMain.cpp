// Test entry for the OpenGL suite: a real display where there is one (OpenGL needs it; xcb is
// tried first and the headless platform is the fallback), else headless, where the GL tests
// skip with their reason.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb;offscreen", 1);
    else if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
