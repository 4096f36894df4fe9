#pragma once
// For tests: every line a LineReader gives, up to its end or to the read
// error that stopped it.
//
//   const ReadLines read = ReadAllLines(reader);
//   EXPECT_EQ(read.lines, expected);
//   EXPECT_TRUE(read.error.ok()) << read.error.message();

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/line_reader.h"
#include "common/core/status.h"

namespace common::testing {

struct ReadLines {
  std::vector<std::string> lines;  // the lines before the end or the error
  Status error;                    // ok when the reader came to its end
};

inline ReadLines ReadAllLines(LineReader& reader) {
  ReadLines read;
  for (;;) {
    StatusOr<std::optional<std::string_view>> line = reader.ReadLine();
    if (!line.ok()) {
      read.error = line.status();
      return read;
    }
    if (!*line) return read;
    read.lines.emplace_back(**line);
  }
}

}  // namespace common::testing
