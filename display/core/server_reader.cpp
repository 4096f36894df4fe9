#include "display/core/server_reader.h"

#include <utility>

namespace display {

void ServerReader::ConnectionOpened() {
  protocol_ = Protocol::kUnknown;
  reply_.clear();
}

std::vector<std::string> ServerReader::Append(std::string_view bytes) {
  if (protocol_ == Protocol::kUnknown && !bytes.empty()) {
    // The first line may have begun on the last connection.
    const std::string& pending = lines_.ReceiveBuffer();
    const char first_byte = pending.empty() ? bytes.front() : pending.front();
    if (first_byte == '{') {
      protocol_ = Protocol::kGpsdJson;
      lines_.SetLineEnd(LineAssembler::LineEnd::kLf);
      json_ = GpsdJsonReader();
      reply_ = kWatchCommand;
    } else {
      protocol_ = Protocol::kRelayLines;
      lines_.SetLineEnd(LineAssembler::LineEnd::kCrLf);
    }
  }
  return lines_.Append(bytes);
}

std::string ServerReader::TakeReply() { return std::exchange(reply_, std::string()); }

std::optional<relay_link::Record> ServerReader::ReadLine(std::string_view line) {
  if (protocol_ != Protocol::kGpsdJson) return relay_link::ReadRecordLine(line);
  if (json_.ReadLine(line) == GpsdJsonReader::Report::kIgnored) return std::nullopt;
  return json_.Record();
}

}  // namespace display
