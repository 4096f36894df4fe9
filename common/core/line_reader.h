#pragma once
// Reads text from a ByteSource line by line, strictly forward, through one
// buffer that grows only for a line longer than it.
//
// A line ends at LF; a CR just before that LF, or as the source's very last
// byte, belongs to the line end. Any other CR stays in the line: readers for
// which a lone CR ends a line too (IniDocument) split there themselves. The
// last line needs no line end, and a final line end gives no extra empty
// line: "a\r\nb" and "a\r\nb\r\n" both read as "a", "b".
//
// A UTF-8 byte-order mark (EF BB BF, as Windows editors write one) at the
// very start of the source is read past: the first line reads as if it were
// not there, and byte_order_mark() tells that it stood there, for a reader
// that writes the text back (IniDocument).
//
// One rule for overlong lines: a line longer than `max_line_length` bytes
// (without its line end) reads as one empty line, and its bytes are skipped
// without being kept, so memory stays about twice the limit however long the
// line. With kNoLineLimit every line is given whole, and the buffer grows to
// the longest line.
//
// Cost: linear in the bytes read; memory is the 128 KiB buffer, or about
// the longest line given whole when that is longer. Not thread-safe; not
// copyable.

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/core/byte_source.h"
#include "common/core/status.h"

namespace common {

class LineReader {
 public:
  static constexpr size_t kNoLineLimit = std::numeric_limits<size_t>::max() / 2;

  // `name` is used in error messages ("./trace_covsm.log"). REQUIRES:
  // `source` is not null.
  LineReader(std::unique_ptr<ByteSource> source, std::string name, size_t max_line_length);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line without its line end, valid until the next call; nullopt
  // at the end. A read error is "Cannot read file NAME: REASON"; once
  // failed, every later call gives that error.
  // Defined here, so that a loop over millions of lines pays nothing for
  // the result's wrapping.
  StatusOr<std::optional<std::string_view>> ReadLine() {
    std::string_view line;
    if (NextLine(line)) return std::optional<std::string_view>(line);
    if (!status_.ok()) return status_;
    return std::optional<std::string_view>();
  }
  // Starts again at the first line; fails (and so does every later call)
  // when the source cannot go back.
  Status Rewind();
  // The line end of the line ReadLine gave last: "\r\n", "\n", "\r" (a CR
  // as the source's last byte) or "" (none).
  std::string_view line_end() const { return line_end_; }
  // A byte-order mark stood before the first line (known once it is read).
  bool byte_order_mark() const { return byte_order_mark_; }

 private:
  // The next line into `line`; false at the end or on a read error, which
  // status_ then holds.
  bool NextLine(std::string_view& line);
  // Reads more bytes behind the unread ones, moved to the front first; the
  // buffer doubles when they fill it. False on a read error.
  bool Fill();
  // Drops the rest of an overlong line, through its LF.
  bool SkipLongLine(std::string_view& line);
  // `line` as the caller sees it: without a final CR (noted in line_end_,
  // which holds `end` else) or a byte-order mark, empty when too long.
  bool Deliver(std::string_view& line, std::string_view end);

  std::unique_ptr<ByteSource> source_;
  const std::string name_;
  const size_t max_line_length_;
  std::string buffer_;
  size_t begin_ = 0;  // first unread byte in buffer_
  size_t end_ = 0;    // end of the bytes read into buffer_
  bool at_end_ = false;
  bool first_line_ = true;
  bool byte_order_mark_ = false;
  std::string_view line_end_;
  Status status_;  // the read error that ended reading
};

}  // namespace common
