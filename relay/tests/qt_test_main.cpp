// Runs GoogleTest inside a QCoreApplication, so that timers, QSignalSpy and
// QTest::qWait work, and so that the C library's locale is the one the
// environment names, as it is in the real program.

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // calls setlocale(LC_ALL, "")
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
