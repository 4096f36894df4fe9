#include "display/core/line_assembler.h"

namespace display {

std::vector<std::string> LineAssembler::Append(std::string_view bytes) {
  std::vector<std::string> lines;
  if (bytes.empty()) return lines;
  // Only a line end that ends in the new bytes can be new; a CR may be the
  // last byte already buffered.
  size_t scan_from = receive_buffer_.empty() ? 0 : receive_buffer_.size() - 1;
  receive_buffer_.append(bytes);
  const std::string_view line_end = line_end_ == LineEnd::kCrLf ? "\r\n" : "\n";

  size_t start = 0;
  for (;;) {
    const size_t found = receive_buffer_.find(line_end, scan_from);
    if (found == std::string::npos) break;
    size_t end = found;
    if (line_end_ == LineEnd::kLf && end > start && receive_buffer_[end - 1] == '\r') --end;
    if (dropping_) {
      dropping_ = false;  // the overlong line ends here, unseen
    } else if (end - start <= kReceiveBufferCap) {
      lines.emplace_back(receive_buffer_, start, end - start);
    }
    start = found + line_end.size();
    scan_from = start;
  }
  receive_buffer_.erase(0, start);

  if (dropping_ || receive_buffer_.size() > kReceiveBufferCap) {
    dropping_ = true;
    DropBuffered();
  }
  return lines;
}

void LineAssembler::DropBuffered() {
  const bool ends_in_cr = !receive_buffer_.empty() && receive_buffer_.back() == '\r';
  receive_buffer_.clear();
  if (ends_in_cr) receive_buffer_.push_back('\r');
}

}  // namespace display
