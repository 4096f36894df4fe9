#pragma once
// Cuts what a client of the JSON service sends into request lines, and
// keeps a client that never ends a line from costing more than a bounded
// amount of memory.
//
// A line ends at LF; a CR before the LF is dropped. A line may hold at most
// kMaxLineLength bytes, a CR included: once more arrive without an LF, the line is reported
// once as overlong and its bytes are discarded through its LF, so memory
// stays below kMaxLineLength plus one piece handed in.
//
// Qt-free; not thread-safe.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace relay {

class RequestLines {
 public:
  static constexpr size_t kMaxLineLength = 8192;

  struct Line {
    bool overlong = false;  // true: a line past the limit, `text` empty
    std::string text;       // without LF and CR
  };

  // Appends `bytes` and returns the lines they completed, in order, and an
  // overlong entry for a line the moment it passes the limit.
  std::vector<Line> Append(std::string_view bytes);

  // Bytes held for the line not yet complete.
  size_t Pending() const { return pending_.size(); }
  // Whether a line has begun and not ended yet (also one being discarded).
  bool InsideLine() const { return !pending_.empty() || discarding_; }

 private:
  std::string pending_;
  bool discarding_ = false;  // inside an overlong line, until its LF
};

}  // namespace relay
