// Runs GoogleTest inside a Qt application object, as the programs run, so
// that sockets, timers and widgets work and the C library's locale is the one
// the environment names (the application object calls setlocale).
//
// The locale is pinned: C.UTF-8, or de_DE.UTF-8 when the run is given
// --comma-locale (passed as an argument because a discovered test keeps only
// one variable of its ENVIRONMENT). A run whose locale did not take fails at
// once instead of passing under "C". Without a platform named in the
// environment, the offscreen one is used.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "common/core/testing/temp_folder.h"
#include "common/qt/testing/pinned_locale.h"

#ifdef SUITE_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  const char* locale = "C.UTF-8";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--comma-locale") == 0) {
      locale = common::testing::kCommaLocale;
      common::testing::expected_decimal_separator = ',';
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  setenv("LC_ALL", locale, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);

  // Qt wants a private runtime folder; a shared one earns a warning per run.
  std::optional<common::testing::TempFolder> runtime_folder;
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    runtime_folder.emplace("/tmp", "suite-test-runtime");
    setenv("XDG_RUNTIME_DIR", runtime_folder->path().c_str(), 1);
  }

  int result = 1;
  {
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const char expected = common::testing::expected_decimal_separator;
    if (common::testing::CLibraryDecimalPoint() != expected ||
        common::SystemDecimalSeparator() != expected) {
      std::fprintf(stderr, "this run is pinned to %s, whose decimal point '%c' is not in force\n",
                   locale, expected);
    } else {
      result = RUN_ALL_TESTS();
    }
  }
  return result;
}
