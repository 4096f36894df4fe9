// Fuzz target: what the viewer makes of the bytes a peer sends: line
// cutting, ParseLine in both position formats and both decimal separators,
// and the two formatters on every field.
// Input: byte 0 the size of the pieces the bytes arrive in, then the bytes.
// Properties: no line holds CR LF or exceeds the line limit, and no more
// than the limit and a CR is held; the formatters keep the hemisphere and
// end in the degree sign or a double quote.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/testing/fuzz_check.h"
#include "display/core/parse_line.h"
#include "display/core/position_text.h"
#include "display/core/server_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] * 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  constexpr size_t kMax = display::ServerReader::kMaxLineLength;
  common::LineSplitter assembler(display::ServerReader::kLineRules);
  for (size_t at = 0; at < bytes.size(); at += piece) {
    for (const common::LineSplitter::Line& cut : assembler.Append(bytes.substr(at, piece))) {
      const std::string& line = cut.text;
      FUZZ_CHECK(line.find("\r\n") == std::string::npos);
      FUZZ_CHECK(!cut.overlong && line.size() <= kMax);
      for (bool decimal : {false, true}) {
        for (char separator : {'.', ','}) display::ParseLine(line, decimal, separator);
      }
      size_t start = 0;
      while (start < line.size()) {
        const size_t end = std::min(line.find(' ', start), line.size());
        const std::string_view field(line.data() + start, end - start);
        if (!field.empty()) {
          const std::string decimal = display::DecimalDegreesText(field, '.');
          const std::string dms = display::DegMinSecText(field, ',');
          FUZZ_CHECK(decimal.front() == field.front() && dms.front() == field.front());
          FUZZ_CHECK(decimal.back() == '\xb0' && dms.back() == '"');
        }
        start = end + 1;
      }
    }
    FUZZ_CHECK(assembler.pending().size() <= kMax + 1);
  }
  return 0;
}
