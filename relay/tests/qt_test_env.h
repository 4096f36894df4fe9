#pragma once
// What the environment of a Qt test run promises.

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace relay::testing {

// The decimal separator the run's locale must give: "," when LC_ALL names a
// German locale (the run registered with the prefix "de_DE."), "." otherwise.
inline char ExpectedDecimalSeparator() {
  const char* locale = std::getenv("LC_ALL");
  return locale != nullptr && std::strncmp(locale, "de_", 3) == 0 ? ',' : '.';
}

// The point the C library's number routines use right now.
inline char CLibraryDecimalPoint() { return std::localeconv()->decimal_point[0]; }

}  // namespace relay::testing
