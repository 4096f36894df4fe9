// Fuzz target: what a client sends to the JSON service, cut into request
// lines, each line read as requests, and the service's answer to each
// WATCH and error written.
// Input: bytes 0 and 1 the sizes of the pieces the bytes arrive in, taken
// in turn (1 + 33 * byte 0, then 1 + byte 1), then the client's bytes.
// Properties: the lines are those of the whole stream cut at LF, whatever
// the pieces: a CR before the LF dropped, a line of more than
// kMaxLineLength bytes reported once as overlong, the rest of the stream
// held; what is held never exceeds kMaxLineLength plus the piece; only the
// last request of a line may be an error, and an error carries a text; the
// ERROR and WATCH objects are valid JSON lines in ASCII that give back the
// error text and the members the client named.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/testing/fuzz_check.h"
#include "common/core/utf8_text.h"
#include "relay/core/gpsd_json.h"
#include "relay/core/request_lines.h"
#include "relay/fuzz/json_line_check.h"
#include "relay/io/gpsd_request.h"

namespace {

using relay::GpsdRequest;
using relay::RequestLines;

struct ExpectedLines {
  std::vector<RequestLines::Line> lines;
  size_t pending = 0;
};

// The lines of `stream` as RequestLines describes them, all at once.
ExpectedLines CutAtOnce(std::string_view stream) {
  ExpectedLines expected;
  for (;;) {
    const size_t end = stream.find('\n');
    std::string_view line = stream.substr(0, end);
    if (line.size() > RequestLines::kMaxLineLength) {
      expected.lines.push_back({true, {}});
    } else if (end != std::string_view::npos) {
      if (line.ends_with('\r')) line.remove_suffix(1);
      expected.lines.push_back({false, std::string(line)});
    } else {
      expected.pending = line.size();
    }
    if (end == std::string_view::npos) return expected;
    stream.remove_prefix(end + 1);
  }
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
  const relay::WatchPolicy policy{request.enable.value_or(false), request.json.value_or(false),
                                  request.nmea.value_or(false), request.other_members};
  const nlohmann::json watch = relay::fuzz::CheckJsonLine(relay::WatchObject(policy));
  FUZZ_CHECK(watch["class"] == "WATCH");
  FUZZ_CHECK(watch.value("enable", !policy.enable) == policy.enable);
  FUZZ_CHECK(watch.value("json", !policy.json) == policy.json);
  FUZZ_CHECK(watch.value("nmea", !policy.nmea) == policy.nmea);
  for (const std::string& member : request.other_members) {
    const std::string key = common::Latin1ToUtf8(member);
    FUZZ_CHECK(watch.contains(key));
    if (key != "class" && key != "raw") FUZZ_CHECK(watch[key] == false);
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

  RequestLines splitter;
  std::vector<RequestLines::Line> lines;
  size_t turn = 0;
  for (std::string_view rest = stream; !rest.empty(); ++turn) {
    const std::string_view piece = rest.substr(0, pieces[turn % 2]);
    rest.remove_prefix(piece.size());
    for (RequestLines::Line& line : splitter.Append(piece)) {
      FUZZ_CHECK(line.text.size() <= RequestLines::kMaxLineLength);
      FUZZ_CHECK(!line.overlong || line.text.empty());
      if (!line.overlong) CheckRequests(line.text);
      lines.push_back(std::move(line));
    }
    FUZZ_CHECK(splitter.Pending() <= RequestLines::kMaxLineLength + piece.size());
  }

  const ExpectedLines expected = CutAtOnce(stream);
  FUZZ_CHECK(lines.size() == expected.lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    FUZZ_CHECK(lines[i].overlong == expected.lines[i].overlong);
    FUZZ_CHECK(lines[i].text == expected.lines[i].text);
  }
  FUZZ_CHECK(splitter.Pending() == expected.pending);
  return 0;
}
