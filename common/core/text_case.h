#pragma once
// Letter case of 8-bit text in the Windows code page (cp1252).

#include <array>
#include <string>
#include <string_view>

namespace common {

namespace internal {
constexpr std::array<unsigned char, 256> MakeFoldTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<unsigned char>(c + 32);
  for (int c = 0xC0; c <= 0xDE; ++c)
    if (c != 0xD7) table[c] = static_cast<unsigned char>(c + 32);
  table[0x8A] = 0x9A;  // S caron
  table[0x8C] = 0x9C;  // OE
  table[0x8E] = 0x9E;  // Z caron
  table[0x9F] = 0xFF;  // Y diaeresis
  return table;
}
inline constexpr std::array<unsigned char, 256> kFoldTable = MakeFoldTable();
}  // namespace internal

// The lower-case form of one cp1252 character: A-Z, the accented capitals
// 0xC0-0xDE (but not the multiplication sign 0xD7), and S, OE, Z with caron
// and Y with diaeresis. Every other byte is returned unchanged.
inline unsigned char FoldCase(unsigned char c) { return internal::kFoldTable[c]; }

// True when `a` and `b` are equal apart from letter case.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// `text` with every character in its lower-case form (FoldCase): two texts
// that are equal apart from letter case fold to the same one.
inline std::string FoldedText(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
  return folded;
}

// `reason` to read on after a colon: its first letter in lower case, e.g.
// "Not a directory" -> "not a directory". Only A to Z change: the rest may
// hold a host name or an acronym, and so it stays as it is.
inline std::string LowerCaseFirstLetter(std::string_view reason) {
  std::string lowered(reason);
  if (!lowered.empty() && lowered[0] >= 'A' && lowered[0] <= 'Z')
    lowered[0] = static_cast<char>(lowered[0] - 'A' + 'a');
  return lowered;
}

}  // namespace common
