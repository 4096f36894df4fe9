#include "common/core/line_splitter.h"

#include <utility>

namespace common {

std::vector<LineSplitter::Line> LineSplitter::Append(std::string_view bytes) {
  std::vector<Line> lines;
  if (std::exchange(recut_, false) && !pending_.empty()) {
    // What is held starts a line, outside any string: cut it again.
    const std::string held = std::exchange(pending_, std::string());
    after_cr_ = false;
    strings_ = JsonStringScan();
    Cut(held, lines);
  }
  Cut(bytes, lines);
  return lines;
}

void LineSplitter::SetLineEnd(LineEnd line_end) {
  if (line_end == rules_.line_end) return;
  rules_.line_end = line_end;
  recut_ = true;
}

bool LineSplitter::EndsLine(char c) const {
  if (c == '\n') return rules_.line_end == LineEnd::kLf || after_cr_;
  return c == rules_.end_outside_strings && c != '\0' && !strings_.in_string();
}

void LineSplitter::Cut(std::string_view bytes, std::vector<Line>& lines) {
  for (const char c : bytes) {
    const bool ends = EndsLine(c);
    after_cr_ = c == '\r';
    if (c == '\n') {
      strings_ = JsonStringScan();
    } else {
      strings_.Take(c);
    }
    if (discarding_) {
      discarding_ = !ends;
      continue;
    }
    if (ends && c == '\n') {
      Finish(/*at_lf=*/true, lines);
      continue;
    }
    pending_ += c;
    // A CR at the end may still be the start of the line end.
    const size_t length = pending_.size() - (c == '\r' ? 1 : 0);
    if (length > rules_.max_length) {
      if (rules_.overlong == Overlong::kReport) lines.push_back({true, {}});
      pending_.clear();
      discarding_ = !ends;
    } else if (ends) {
      Finish(/*at_lf=*/false, lines);
    }
  }
}

void LineSplitter::Finish(bool at_lf, std::vector<Line>& lines) {
  if (at_lf && !pending_.empty() && pending_.back() == '\r') pending_.pop_back();
  if (!pending_.empty() || !rules_.skip_empty) lines.push_back({false, std::move(pending_)});
  pending_.clear();
}

}  // namespace common
