#include "display/core/server_reader.h"

#include <utility>

#include "common/core/number_text.h"

namespace display {

namespace {

// The relay opens a connection with its greeting, 101 to 110 by the number
// of clients, or its refusal: "101 Fixrelay 0.72 ready." or, in raw mode,
// "$PDOVR,101,Fixrelay 0.72 ready".
bool IsRelayOpeningLine(std::string_view line) {
  constexpr std::string_view kRawPrefix = "$PDOVR,";
  constexpr int32_t kLastGreetingCode = relay_link::kGreetingCode + 10;
  const bool raw = line.substr(0, kRawPrefix.size()) == kRawPrefix;
  if (raw) line.remove_prefix(kRawPrefix.size());
  if (line.size() < 4 || !common::AllDigits(line.substr(0, 3)) ||
      line[3] != (raw ? ',' : ' ')) {
    return false;
  }
  const int32_t code = relay_link::StatusCodeOf(line);
  return (code > relay_link::kGreetingCode && code <= kLastGreetingCode) ||
         code == relay_link::kRefusalCode;
}

}  // namespace

void ServerReader::ConnectionOpened() {
  protocol_ = Protocol::kUnknown;
  reply_.clear();
  // A line begun on the last connection is finished by this one's first
  // bytes; the first line of this server is the one after it.
  const bool carried_over = !lines_.pending().empty() && !lines_.discarding();
  next_line_ = carried_over ? NextLine::kCarriedOver : NextLine::kFirst;
}

std::vector<std::string> ServerReader::Append(std::string_view bytes) {
  if (protocol_ == Protocol::kNoPositionServer) return {};
  if (protocol_ == Protocol::kUnknown && !bytes.empty()) {
    // The first line may have begun on the last connection.
    const std::string& pending = lines_.pending();
    const char first_byte = pending.empty() ? bytes.front() : pending.front();
    if (first_byte == '{') {
      protocol_ = Protocol::kGpsdJson;
      lines_.SetLineEnd(common::LineSplitter::LineEnd::kLf);
      json_ = GpsdJsonReader();
      reply_ = kWatchCommand;
    } else {
      protocol_ = Protocol::kRelayLines;
      lines_.SetLineEnd(common::LineSplitter::LineEnd::kCrLf);
    }
  }
  std::vector<std::string> lines;
  for (common::LineSplitter::Line& line : lines_.Append(bytes)) {
    lines.push_back(std::move(line.text));
  }
  return lines;
}

std::string ServerReader::TakeReply() { return std::exchange(reply_, std::string()); }

std::optional<relay_link::Record> ServerReader::ReadLine(std::string_view line) {
  if (protocol_ == Protocol::kNoPositionServer) return std::nullopt;
  const NextLine which = std::exchange(
      next_line_, next_line_ == NextLine::kCarriedOver ? NextLine::kFirst : NextLine::kAny);
  if (protocol_ != Protocol::kGpsdJson) {
    if (which == NextLine::kFirst && !IsRelayOpeningLine(line)) return RejectServer();
    return relay_link::ReadRecordLine(line);
  }
  const GpsdJsonReader::Report report = json_.ReadLine(line);
  if (which == NextLine::kFirst && report != GpsdJsonReader::Report::kVersion) {
    return RejectServer();
  }
  if (report == GpsdJsonReader::Report::kIgnored) return std::nullopt;
  return json_.record();
}

std::nullopt_t ServerReader::RejectServer() {
  protocol_ = Protocol::kNoPositionServer;
  reply_.clear();
  lines_ = common::LineSplitter(kLineRules);
  return std::nullopt;
}

}  // namespace display
