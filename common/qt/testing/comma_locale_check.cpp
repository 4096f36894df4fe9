// Linked into a Qt Test binary that is also run under the comma locale
// (suite_gui_test's COMMA_LOCALE): when the environment names that locale
// (LC_ALL), the run ends at once, failed, unless both the C library and the
// host's separator as the programs read it give ",". A machine without
// de_DE.UTF-8 must not pass such a run under "C".

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/core/decimal_separator.h"
#include "common/core/testing/comma_locale.h"

namespace {

// Runs inside the application object's constructor, after it has set the
// C library's locale from the environment.
void CheckCommaLocale() {
  const char* named = std::getenv("LC_ALL");
  if (named == nullptr || std::strcmp(named, common::testing::kCommaLocale) != 0) return;
  if (common::testing::CLibraryDecimalPoint() == ',' && common::SystemDecimalSeparator() == ',')
    return;
  std::fprintf(stderr, "this run is pinned to %s, whose decimal comma is not in force\n", named);
  std::exit(1);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(CheckCommaLocale)
