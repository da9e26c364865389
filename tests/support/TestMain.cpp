// Shared main of every test executable: a Qt application object (widgets
// run offscreen) and a fresh home folder per test.
#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane::test {
::testing::TestEventListener* makeFreshHomeListener();
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleMock(&argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // for the web session's tests
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(korvane::test::makeFreshHomeListener());
    return RUN_ALL_TESTS();
}
