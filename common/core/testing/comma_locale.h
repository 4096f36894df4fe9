#pragma once
// The locale with a decimal comma that the suite's tests run under,
// de_DE.UTF-8 (scripts/install-deps makes it), and the one way a Qt-free
// test or fuzz target switches to it. Qt tests get it for a whole run
// instead (common/qt/testing/pinned_locale.h), since their application
// object sets the locale from the environment.

#include <clocale>
#include <string>

namespace common::testing {

inline constexpr char kCommaLocale[] = "de_DE.UTF-8";

// The point the C library's number routines use right now.
inline char CLibraryDecimalPoint() { return std::localeconv()->decimal_point[0]; }

// Sets the C library's locale for `category` to kCommaLocale until the
// object goes out of scope, then puts back the one before. A test that
// claims the comma asserts ok() (and prints error()): a machine without the
// locale must fail it, never let it pass under "C". Not for threads that
// run meanwhile: the locale is the whole process's.
class ScopedCommaLocale {
 public:
  explicit ScopedCommaLocale(int category = LC_ALL) : category_(category) {
    const char* previous = std::setlocale(category, nullptr);
    previous_ = previous != nullptr ? previous : "C";
    available_ = std::setlocale(category, kCommaLocale) != nullptr;
    if (!available_) {
      error_ = std::string("no ") + kCommaLocale + " locale (scripts/install-deps makes it)";
    } else if (CLibraryDecimalPoint() != ',') {
      error_ = std::string(kCommaLocale) + " gives no decimal comma";
    }
  }
  ~ScopedCommaLocale() { std::setlocale(category_, previous_.c_str()); }
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

  // The locale is in force and its decimal point is ",".
  bool ok() const { return error_.empty(); }
  // The system knows the locale (whether or not it gives a comma).
  bool available() const { return available_; }
  const std::string& error() const { return error_; }

 private:
  int category_;
  std::string previous_;
  bool available_ = false;
  std::string error_;
};

}  // namespace common::testing
