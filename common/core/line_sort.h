#pragma once
// Sorting a range of a list of text lines by a key derived from each line.

#include <string>
#include <string_view>
#include <vector>

namespace common {

// How LineSortKey turns a line into a key. Any other value gives the empty
// key, so that all lines compare equal.
enum KeyKind : int {
  kKeyText = 0,     // the line itself
  kKeyInteger = 1,  // trimmed, read as an integer, "000000000" format
  kKeyDecimal = 2,  // trimmed, read as a decimal number, "000000000.000000"
};

// The key text of one whole line. `decimal_separator` is the system's
// decimal separator, read by the caller (see SystemDecimalSeparator) so that
// tests can pass another. Lines that are not numbers give the key of 0 (kind
// 1) or "0.00" (kind 2). Keys compare as unsigned byte strings, so numeric
// order holds only for values from 0 to 999 999 999.
std::string LineSortKey(std::string_view line, int key_kind, char decimal_separator);

// Sorts lines[first..last] in place, ascending by LineSortKey, with a
// quicksort that takes the middle element as pivot (Hoare partition). Lines
// with equal keys end in no defined order. last < first leaves the list as it is.
// REQUIRES: the range lies inside the list when it is not empty.
void SortLines(std::vector<std::string>& lines, int first, int last, int key_kind,
               char decimal_separator);

}  // namespace common
