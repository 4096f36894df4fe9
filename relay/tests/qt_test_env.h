#pragma once
// What the environment of a Qt test run promises.

#include <clocale>
#include <cstdlib>

namespace relay::testing {

// The decimal separator the run's locale is expected to give: "," in the
// run registered under de_DE.UTF-8, "." otherwise.
inline char ExpectedDecimalSeparator() {
  const char* expected = std::getenv("RELAY_EXPECT_DECIMAL_SEPARATOR");
  return expected != nullptr && expected[0] != '\0' ? expected[0] : '.';
}

// The point the C library's number routines use right now.
inline char CLibraryDecimalPoint() { return std::localeconv()->decimal_point[0]; }

}  // namespace relay::testing
