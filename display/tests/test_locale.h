#pragma once
// The locale a Qt test run is pinned to (display/tests/qt_test_main.cpp).

#include <gtest/gtest.h>

#include <clocale>

#include "common/core/decimal_separator.h"

namespace display::testing {

// "," in the run under de_DE.UTF-8, "." otherwise.
inline char expected_decimal_separator = '.';

// Fails unless both the C library and the host's separator, as the viewer
// reads it, are the run's: a missing de_DE.UTF-8 must not pass for one.
inline void ExpectPinnedLocale() {
  ASSERT_EQ(std::localeconv()->decimal_point[0], expected_decimal_separator)
      << "the C library's locale is not the one this run is pinned to";
  ASSERT_EQ(common::SystemDecimalSeparator(), expected_decimal_separator)
      << "the host's decimal separator is not the one this run is pinned to";
}

}  // namespace display::testing
