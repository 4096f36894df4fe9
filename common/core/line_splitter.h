#pragma once
// Cuts a byte stream into lines, and keeps a peer that never ends one from
// costing more than a bounded amount of memory.
//
// Rules say what ends a line and what becomes of one that is too long:
// - LineEnd::kLf: a LF ends a line, and a CR right before it is dropped.
//   LineEnd::kCrLf: only the pair CR LF does; a lone CR or LF is a byte of
//   the line.
// - end_outside_strings (the relay's JSON requests: ';'): a byte that ends
//   a line too and stays its last byte, but not inside a JSON string
//   ("...", a backslash escaping the byte after it), which never runs past
//   a LF. So with LF and ';',
//     ?WATCH={"device":"a;b"};?POLL;\r\n   gives ?WATCH={"device":"a;b"}; and ?POLL;
// - skip_empty: an empty line gives nothing; otherwise an empty text.
// - max_length: the most bytes a line's text may hold, its line end not
//   counted. A line that grows past it is thrown away the moment it does,
//   with the rest of it up to its end, and whether it is depends on its
//   length alone, not on how its bytes were cut. Overlong::kDrop: nothing is
//   handed on for it; kReport: one Line with `overlong` set and no text, at
//   the moment it passes the limit.
// Bytes may arrive in any pieces: a line is handed on once, when its end has
// arrived (also when the CR ends one piece and the LF starts the next), and
// several in one piece in order. What is held never exceeds max_length + 1
// bytes (a CR that may start a line end).
//
// Qt-free; not thread-safe.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/json_text.h"

namespace common {

class LineSplitter {
 public:
  enum class LineEnd { kLf, kCrLf };
  enum class Overlong { kDrop, kReport };

  struct Rules {
    size_t max_length = 0;
    LineEnd line_end = LineEnd::kLf;
    Overlong overlong = Overlong::kDrop;
    bool skip_empty = false;
    char end_outside_strings = '\0';  // '\0': none
  };

  struct Line {
    bool overlong = false;  // true: a line past the limit, `text` empty
    std::string text;       // without its line end; with its ';'
  };

  explicit LineSplitter(const Rules& rules) : rules_(rules) {}

  // Appends `bytes` exactly as received and returns the lines they
  // completed, in order.
  std::vector<Line> Append(std::string_view bytes);

  // From the next Append on; the bytes held are cut by it too.
  void SetLineEnd(LineEnd line_end);

  // Bytes held for the line not complete yet.
  const std::string& pending() const { return pending_; }
  // True while the rest of an overlong line is being thrown away.
  bool discarding() const { return discarding_; }
  // Whether a line has begun and not ended yet (also one being thrown away).
  bool InsideLine() const { return !pending_.empty() || discarding_; }

 private:
  void Cut(std::string_view bytes, std::vector<Line>& lines);
  // Whether `c`, the next byte, ends the line.
  bool EndsLine(char c) const;
  // Hands on the line held, without the CR of a line end.
  void Finish(bool at_lf, std::vector<Line>& lines);

  Rules rules_;
  std::string pending_;
  bool discarding_ = false;  // inside an overlong line, until its end
  bool after_cr_ = false;    // the byte before was a CR
  bool recut_ = false;       // the line end changed since the last Append
  JsonStringScan strings_;   // with end_outside_strings
};

}  // namespace common
