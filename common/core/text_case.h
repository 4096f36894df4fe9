#pragma once
// Letter case of 8-bit text in the Windows code page (cp1252).

#include <string_view>

namespace common {

// The lower-case form of one cp1252 character: A-Z, the accented capitals
// 0xC0-0xDE (but not the multiplication sign 0xD7), and S, OE, Z with caron
// and Y with diaeresis. Every other byte is returned unchanged.
unsigned char FoldCase(unsigned char c);

// True when `a` and `b` are equal apart from letter case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace common
