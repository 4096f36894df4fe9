/*
 * Converts between Latin-1 and UTF-8 and decides which of the two a file name is in.
 * Utf8SequenceLength judges one sequence at a time; the two functions that read UTF-8 step through
 * their text by its result.
 */
#include "common/core/utf8_text.h"

namespace common {
namespace {

// The length of the UTF-8 sequence at the start of `text`, or 0 when it is
// not a valid one (overlong forms, surrogates and code points past U+10FFFF
// included).
size_t Utf8SequenceLength(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  auto continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  // `text` must not be empty; both callers stop before the end.
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to 0.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;  // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

}  // namespace

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string utf8;
  utf8.reserve(latin1.size());
  for (char c : latin1) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8.push_back(c);
    } else {
      // 0xE4 becomes 0xC3 (0xC0 | 3) and 0xA4 (0x80 | 0x24).
      utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return utf8;
}

std::string Utf8ToLatin1(std::string_view utf8) {
  std::string latin1;
  latin1.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t length = Utf8SequenceLength(utf8.substr(i));
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (length == 1) {
      latin1.push_back(utf8[i]);
    } else if (length == 2 && lead <= 0xC3) {  // U+0080 to U+00FF
      // The way back: 0xC3 0xA4 gives (3 << 6) | 0x24 = 0xE4.
      latin1.push_back(static_cast<char>(((lead & 0x03) << 6) | (utf8[i + 1] & 0x3F)));
    } else {
      latin1.push_back('?');
    }
    // After an invalid byte the next one is tried as a new lead, so a good character behind it is
    // kept.
    i += length == 0 ? 1 : length;
  }
  return latin1;
}

std::string FileNameAsUtf8(std::string_view name) {
  for (size_t i = 0; i < name.size();) {
    size_t length = Utf8SequenceLength(name.substr(i));
    // One invalid sequence makes the whole name Latin-1, including parts that were valid UTF-8 by
    // themselves.
    if (length == 0) return Latin1ToUtf8(name);
    i += length;
  }
  return std::string(name);
}

}  // namespace common
