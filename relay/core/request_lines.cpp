#include "relay/core/request_lines.h"

namespace relay {

std::vector<RequestLines::Line> RequestLines::Append(std::string_view bytes) {
  std::vector<Line> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (!discarding_) {
      // Never more than one byte past the limit is kept.
      pending_.append(piece.substr(0, kMaxLineLength + 1 - pending_.size()));
      if (pending_.size() > kMaxLineLength) {
        lines.push_back({true, {}});
        pending_.clear();
        discarding_ = true;
      }
    }
    if (end == std::string_view::npos) break;
    if (!discarding_) {
      if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
      lines.push_back({false, std::move(pending_)});
    }
    pending_.clear();
    discarding_ = false;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace relay
