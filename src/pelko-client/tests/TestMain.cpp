#include <gtest/gtest.h>

#include <QGuiApplication>

// Entities run their timers on the GUI thread; the QML tests need a GUI application.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
