// Common entry point of the test programs: a QApplication exists for every
// test (widgets need one; the serial hand-off needs an event loop). The
// program's remembered options and its default device register go to
// QStandardPaths' test folders, never to the user's own, and those folders
// lie in a home of the test program's own, so test programs running side by
// side share nothing.
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (home.isValid())
        qputenv("HOME", home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
