// Runs GoogleTest inside a QCoreApplication, so that timers, QSignalSpy and
// QTest::qWait work, and so that the C library's locale is the one the
// environment names, as it is in the real program. A run meant for a
// decimal-comma locale fails at once when that locale is not in force (not
// installed, or not passed), instead of passing under "C".

#include <QCoreApplication>
#include <cstdio>
#include <gtest/gtest.h>

#include "relay/tests/qt_test_env.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // calls setlocale(LC_ALL, "")
  ::testing::InitGoogleTest(&argc, argv);
  const char expected = relay::testing::ExpectedDecimalSeparator();
  if (relay::testing::CLibraryDecimalPoint() != expected) {
    std::fprintf(stderr, "the run expects the decimal point '%c' but the locale gives '%c'\n",
                 expected, relay::testing::CLibraryDecimalPoint());
    return 1;
  }
  return RUN_ALL_TESTS();
}
