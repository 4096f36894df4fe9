// Fuzz target: a receiver's byte stream through sentence framing and
// decoding, and the relay's lines built from what was decoded.
// Input: byte 0 the options (raw mode, sentence selection, decimal
// separator), byte 1 the size of the pieces the stream arrives in, then the
// stream. Properties: in raw mode every sentence is the stream's own bytes
// from "$" through CR, in order, and printable ASCII before its CR; in
// decoded mode the hemispheres are N/S and E/W (or empty); every line for
// the clients is one line of printable ASCII, ending in exactly one CR LF.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/testing/fuzz_check.h"
#include "relay/core/nmea_decoder.h"
#include "relay/core/nmea_framer.h"
#include "relay/core/nmea_sentence.h"
#include "relay/core/relay_protocol.h"

namespace {

constexpr relay::LocalDays kNow = 46372.5;

void CheckClientLine(const std::string& line) {
  const std::string sent = relay::WithLineEnd(line);
  FUZZ_CHECK(sent.size() >= 2 && sent.compare(sent.size() - 2, 2, "\r\n") == 0);
  FUZZ_CHECK(sent.find("\r\n") == sent.size() - 2);
  FUZZ_CHECK(relay::IsPrintableSentence(std::string_view(sent).substr(0, sent.size() - 1)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool raw_mode = data[0] & 1;
  const auto sentences = static_cast<relay::SentenceSelection>((data[0] >> 1) % 3);
  const char separator = (data[0] & 8) ? ',' : '.';
  const size_t piece = 1 + data[1];
  const std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);

  relay::NmeaDecoder decoder(separator, [] { return kNow; });
  decoder.SetRawMode(raw_mode);
  decoder.SetSentences(sentences);
  std::vector<std::string> forwarded;
  decoder.SetNewGpsSentenceHandler(
      [&](const std::string& sentence) { forwarded.push_back(sentence); });
  int reports = 0;
  decoder.SetNewGpsDataHandler([&] { ++reports; });
  relay::NmeaFramer framer(&decoder, relay::kReadBufferSizeInitial);
  for (size_t at = 0; at < stream.size(); at += piece) framer.ProcessInput(stream.substr(at, piece));

  size_t search_from = 0;
  for (const std::string& sentence : forwarded) {
    FUZZ_CHECK(sentence.size() >= 2 && sentence.front() == '$' && sentence.back() == '\r');
    FUZZ_CHECK(sentence.find('\r') == sentence.size() - 1);
    const size_t found = stream.find(sentence, search_from);
    FUZZ_CHECK(found != std::string_view::npos);
    search_from = found + sentence.size();
    CheckClientLine(relay::RawSentenceLine(sentence));
  }
  if (!raw_mode) FUZZ_CHECK(forwarded.empty());
  const std::string& north_south = decoder.latitude_hemisphere();
  const std::string& east_west = decoder.longitude_hemisphere();
  FUZZ_CHECK(north_south.empty() || north_south == "N" || north_south == "S");
  FUZZ_CHECK(east_west.empty() || east_west == "E" || east_west == "W");

  const relay::ReceiverReport report = relay::ReceiverReportOf(decoder);
  const std::string line = relay::PositionRecordLine(report, kNow);
  const int code = relay::ReportStatusCode(report, kNow);
  FUZZ_CHECK(code == 200 || code == 210 || code == 250 || code == 501);
  FUZZ_CHECK(line.compare(0, 4, std::to_string(code) + " ") == 0);
  CheckClientLine(line);
  return 0;
}
