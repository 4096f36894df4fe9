// Fuzz target: the debug log's entry layout and PadText.
// Input: byte 0 a width, byte 1 unused, then category, action and text
// separated by the byte 0x1F. Properties: PadText gives exactly `width`
// characters, the text's first ones; every line of an entry ends in CR LF
// and holds no other CR or LF nor any other control byte, the first in
// columns 14|20|10|, the others indented to the third bar.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/core/testing/fuzz_check.h"
#include "common/core/testing/fuzz_folder.h"
#include "relay/core/debug_log.h"

namespace {

std::string_view NextPart(std::string_view& rest) {
  const size_t end = rest.find('\x1f');
  const std::string_view part = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int width = static_cast<int8_t>(data[0]);
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string_view category = NextPart(rest);
  const std::string_view action = NextPart(rest);
  const std::string_view text = rest;

  const std::string padded = relay::PadText(category, width);
  FUZZ_CHECK(padded.size() == static_cast<size_t>(std::max(width, 0)));
  FUZZ_CHECK(category.starts_with(padded.substr(0, std::min(padded.size(), category.size()))));

  relay::DebugLog logger([] { return 46372.5; });
  logger.SetLevel(3);
  logger.SetLogDirectory(common::testing::EmptyFuzzFolder("debug-log").string());
  FUZZ_CHECK(logger.Debug(category, action, text).ok());
  std::ifstream in(logger.debug_log_path(), std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  FUZZ_CHECK(written.size() >= 49);
  FUZZ_CHECK(written.compare(0, 15, "20261216120000|") == 0);
  FUZZ_CHECK(written[35] == '|' && written[46] == '|');
  size_t start = 0;
  bool first = true;
  while (start < written.size()) {
    const size_t end = written.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos);
    const std::string_view line(written.data() + start, end - start);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos);
    for (char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      FUZZ_CHECK(byte >= 0x20 && !(byte >= 0x7f && byte <= 0x9f));
    }
    if (!first) {
      FUZZ_CHECK(line.size() > 47 && line.compare(0, 47, std::string(46, ' ') + "|") == 0);
    }
    first = false;
    start = end + 2;
  }
  return 0;
}
