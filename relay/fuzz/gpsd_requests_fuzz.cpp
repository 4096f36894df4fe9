// Fuzz target: what a client sends to the JSON service, cut into
// requests, each read, and the service's answer to each WATCH and error
// written.
// Input: bytes 0 and 1 the sizes of the pieces the bytes arrive in, taken
// in turn (1 + 33 * byte 0, then 1 + byte 1), then the client's bytes.
// Properties: the requests are the same whatever the pieces (those of the
// whole stream handed in at once); none is empty, holds a LF or passes
// kMaxRequestLength bytes, and each one's ";" is its last byte or inside
// a string; without an overlong request, the requests and what is held are
// the stream without its LFs and the CRs before them; what is held never
// exceeds kMaxRequestLength plus a CR; only the last request of a
// request text may be an error, and an error carries a text; the ERROR and
// WATCH objects are valid JSON lines in ASCII that give back the error
// text and the members the client named.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/json_text.h"
#include "common/core/line_splitter.h"
#include "common/core/testing/fuzz_check.h"
#include "common/core/utf8_text.h"
#include "relay/core/gpsd_json.h"
#include "relay/fuzz/json_line_check.h"
#include "relay/core/gpsd_request.h"

namespace {

using relay::GpsdRequest;
using Splitter = common::LineSplitter;
using relay::kMaxRequestLength;

// `stream` without its LFs and the CRs right before them.
std::string WithoutLineEnds(std::string_view stream) {
  std::string text;
  for (size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] == '\n') continue;
    if (stream[i] == '\r' && i + 1 < stream.size() && stream[i + 1] == '\n') continue;
    text += stream[i];
  }
  return text;
}

// Whether every ";" of `text` but a last one stands inside a JSON string.
bool SemicolonsOnlyAtTheEndOrInStrings(std::string_view text) {
  common::JsonStringScan scan;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ';' && !scan.in_string() && i + 1 < text.size()) return false;
    scan.Take(text[i]);
  }
  return true;
}

void CheckAnswer(const GpsdRequest& request) {
  if (request.kind == GpsdRequest::Kind::kError) {
    FUZZ_CHECK(!request.error.empty());
    const nlohmann::json error = relay::fuzz::CheckJsonLine(relay::ErrorObject(request.error));
    FUZZ_CHECK(error["class"] == "ERROR");
    FUZZ_CHECK(error.value("message", "") == common::Latin1ToUtf8(request.error));
    return;
  }
  FUZZ_CHECK(request.error.empty());
  if (request.kind != GpsdRequest::Kind::kWatch) return;
  FUZZ_CHECK(request.raw.value_or(0) >= 0 && request.raw.value_or(0) <= 2);
  const relay::WatchPolicy policy{request.enable.value_or(false), request.json.value_or(false),
                                  request.nmea.value_or(false),   request.raw.value_or(0),
                                  request.device.value_or(""),    request.other_members};
  const nlohmann::json watch = relay::fuzz::CheckJsonLine(relay::WatchObject(policy));
  FUZZ_CHECK(watch["class"] == "WATCH");
  FUZZ_CHECK(watch.value("enable", !policy.enable) == policy.enable);
  FUZZ_CHECK(watch.value("json", !policy.json) == policy.json);
  FUZZ_CHECK(watch.value("nmea", !policy.nmea) == policy.nmea);
  FUZZ_CHECK(watch.value("raw", -1) == policy.raw);
  if (!policy.device.empty()) {
    FUZZ_CHECK(watch.value("device", "") == common::Latin1ToUtf8(policy.device));
  }
  for (const std::string& member : request.other_members) {
    const std::string key = common::Latin1ToUtf8(member);
    FUZZ_CHECK(watch.contains(key));
    if (key != "class" && key != "raw" && key != "device") FUZZ_CHECK(watch[key] == false);
  }
}

void CheckRequests(const std::string& line) {
  const std::vector<GpsdRequest> requests = relay::ParseGpsdRequestLine(line);
  for (size_t i = 0; i < requests.size(); ++i) {
    if (i + 1 < requests.size()) FUZZ_CHECK(requests[i].kind != GpsdRequest::Kind::kError);
    CheckAnswer(requests[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t pieces[] = {1 + 33 * static_cast<size_t>(data[0]), 1 + static_cast<size_t>(data[1])};
  const std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);

  Splitter splitter(relay::kRequestTextRules);
  std::vector<Splitter::Line> lines;
  size_t turn = 0;
  for (std::string_view rest = stream; !rest.empty(); ++turn) {
    const std::string_view piece = rest.substr(0, pieces[turn % 2]);
    rest.remove_prefix(piece.size());
    for (Splitter::Line& line : splitter.Append(piece)) {
      FUZZ_CHECK(line.text.size() <= kMaxRequestLength);
      FUZZ_CHECK(line.overlong == line.text.empty());
      FUZZ_CHECK(line.text.find('\n') == std::string::npos);
      FUZZ_CHECK(SemicolonsOnlyAtTheEndOrInStrings(line.text));
      if (!line.overlong) CheckRequests(line.text);
      lines.push_back(std::move(line));
    }
    FUZZ_CHECK(splitter.pending().size() <= kMaxRequestLength + 1);
  }

  Splitter at_once(relay::kRequestTextRules);
  const std::vector<Splitter::Line> expected = at_once.Append(stream);
  FUZZ_CHECK(lines.size() == expected.size());
  std::string joined;
  bool any_overlong = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    FUZZ_CHECK(lines[i].overlong == expected[i].overlong);
    FUZZ_CHECK(lines[i].text == expected[i].text);
    joined += lines[i].text;
    any_overlong = any_overlong || lines[i].overlong;
  }
  FUZZ_CHECK(splitter.pending() == at_once.pending());
  if (!any_overlong) {
    // What is held is the tail of the stream, a CR waiting for its LF included.
    const std::string all = WithoutLineEnds(stream);
    FUZZ_CHECK(all.size() >= joined.size() && all.compare(0, joined.size(), joined) == 0);
    FUZZ_CHECK(all.size() - joined.size() == splitter.pending().size());
  }
  return 0;
}
