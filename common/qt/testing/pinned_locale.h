#pragma once
// The locale a Qt test run is pinned to (common/qt/testing/qt_gtest_main.cpp):
// C.UTF-8, or de_DE.UTF-8 for the run registered with the prefix "de_DE.".

#include <gtest/gtest.h>

#include "common/core/decimal_separator.h"
#include "common/core/testing/comma_locale.h"

namespace common::testing {

// "," in the run under de_DE.UTF-8, "." otherwise.
inline char expected_decimal_separator = '.';

// Fails unless both the C library and the host's separator, as the programs
// read it, are the run's: a missing de_DE.UTF-8 must not pass for one.
inline void ExpectPinnedLocale() {
  ASSERT_EQ(CLibraryDecimalPoint(), expected_decimal_separator)
      << "the C library's locale is not the one this run is pinned to";
  ASSERT_EQ(common::SystemDecimalSeparator(), expected_decimal_separator)
      << "the host's decimal separator is not the one this run is pinned to";
}

}  // namespace common::testing
