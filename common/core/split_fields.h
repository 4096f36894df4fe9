#pragma once
// Cuts one line of 8-bit text into fields at the characters of a delimiter set.

#include <bitset>
#include <span>
#include <string>
#include <string_view>

namespace common {

// A set of 8-bit character codes; a character is a delimiter when its code is set.
using DelimiterSet = std::bitset<256>;

// Builds a delimiter set from the characters of `chars`.
DelimiterSet MakeDelimiterSet(std::string_view chars);

// Stores the fields of `text` in `slots` (slot 0 up to slots.size() - 1, the
// highest index) and returns how many were stored, 0 to slots.size().
//
// Without `merge` every delimiter ends a field: adjacent delimiters give an
// empty field and a leading delimiter an empty first field, but a delimiter
// at the very end starts no further field. With `merge` a run of delimiters
// is one separator, leading delimiters are skipped and no field is empty.
// When the text holds more fields than slots, the slots get the first fields
// and the rest of the text is not looked at. Slots above the returned count
// are always empty afterwards.
// REQUIRES: slots is not empty.
int SplitFields(std::string_view text, std::span<std::string> slots, bool merge,
                const DelimiterSet& delimiters);

}  // namespace common
