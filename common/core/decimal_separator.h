#pragma once
// The one place where the host's regional decimal separator is read.

namespace common {

// The decimal separator of the user's locale as the environment names it
// (LC_ALL, then LC_NUMERIC, then LANG), "." when that locale is unknown.
// It does not depend on, or change, the process's current C locale.
char SystemDecimalSeparator();

}  // namespace common
