#pragma once
// Receiver sentences for tests, their checksums worked out here rather than
// by the code under test.

#include <cstdio>
#include <string>
#include <string_view>

namespace relay::testing {

// "$" + body + "*hh" + CR, hh the XOR of the body's bytes in two capital hex
// digits, as a receiver ends a sentence before its LF.
inline std::string WithChecksum(std::string_view body) {
  unsigned sum = 0;
  for (const unsigned char c : body) sum ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r", sum);
  return "$" + std::string(body) + tail;
}

}  // namespace relay::testing
