/*
 * Looks the separator up in a temporary locale object, released before returning.
 */
#include "common/core/decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

namespace common {

char SystemDecimalSeparator() {
  locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, user);
  // A separator of several bytes cannot fit one char and gives '.'.
  char separator = (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') ? radix[0] : '.';
  freelocale(user);
  return separator;
}

}  // namespace common
