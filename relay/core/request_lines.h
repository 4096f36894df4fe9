#pragma once
// Cuts what a client of the JSON service sends into requests, and keeps a
// client that never ends one from costing more than a bounded amount of
// memory.
//
// A request ends at ";" or at LF, whichever comes first; the ";" stays
// part of it, the LF does not, nor a CR right before the LF. A ";" inside
// a JSON string ("...") ends nothing; a string never runs past a LF. So
//   ?WATCH={"enable":true};?POLL;\r\n   gives "?WATCH={"enable":true};", "?POLL;"
//   ?WATCH={"enable":true};             (no line end) gives the WATCH at once
// Nothing is reported for a request that is empty (a bare LF or CR LF).
//
// A request may hold at most kMaxLineLength bytes: once more arrive before
// its end, it is reported once as overlong and its bytes are discarded
// through its ";" or LF, so memory stays below kMaxLineLength plus one
// piece handed in.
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
    bool overlong = false;  // true: a request past the limit, `text` empty
    std::string text;       // with its ";", without LF and CR
  };

  // Appends `bytes` and returns the requests they completed, in order, and
  // an overlong entry for a request the moment it passes the limit.
  std::vector<Line> Append(std::string_view bytes);

  // Bytes held for the request not yet complete.
  size_t Pending() const { return pending_.size(); }
  // Whether a request has begun and not ended yet (also one being discarded).
  bool InsideLine() const { return !pending_.empty() || discarding_; }

 private:
  // Follows JSON strings, so that a ";" inside one ends nothing.
  void TrackString(char c);

  std::string pending_;
  bool discarding_ = false;  // inside an overlong request, until its end
  bool in_string_ = false;
  bool escaped_ = false;  // the byte before was a "\" inside a string
};

}  // namespace relay
