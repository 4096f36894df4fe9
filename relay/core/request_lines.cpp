/*
 * Append passes each byte through TrackString and gathers what it keeps in pending_; that buffer
 * and the flags outlive the call, so a request may arrive split at any byte.
 */
#include "relay/core/request_lines.h"

namespace relay {

void RequestLines::TrackString(char c) {
  if (c == '\n') {
    in_string_ = escaped_ = false;
  } else if (!in_string_) {
    in_string_ = c == '"';
  } else if (escaped_) {
    escaped_ = false;
  } else if (c == '\\') {
    escaped_ = true;
  } else if (c == '"') {
    in_string_ = false;
  }
}

std::vector<RequestLines::Line> RequestLines::Append(std::string_view bytes) {
  std::vector<Line> lines;
  for (const char c : bytes) {
    const bool ends = c == '\n' || (c == ';' && !in_string_);
    TrackString(c);
    if (!discarding_) {
      // An ending ";" counts towards the limit: as byte 8193 it makes the request overlong and
      // ends the discarding in the same pass.
      if (c != '\n') pending_ += c;
      // Never more than one byte past the limit is kept.
      if (pending_.size() > kMaxLineLength) {
        lines.push_back({true, {}});
        pending_.clear();
        discarding_ = true;
      }
    }
    if (!ends) continue;
    if (!discarding_) {
      if (c == '\n' && !pending_.empty() && pending_.back() == '\r') pending_.pop_back();
      if (!pending_.empty()) lines.push_back({false, std::move(pending_)});
    }
    // Also gives the moved-from string a known, empty state.
    pending_.clear();
    discarding_ = false;
  }
  return lines;
}

}  // namespace relay
