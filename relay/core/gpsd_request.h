#pragma once
// Reads one request line of a JSON service client: the commands of the
// gpsd JSON protocol that the relay answers.
//
//   ?VERSION;  ?DEVICES;  ?POLL;  ?WATCH;  ?WATCH={"enable":true,"json":true};
//   ?DEVICE;  ?DEVICE={"path":"/dev/ttyUSB0","bps":9600};
//
// A line may hold several commands ("?WATCH={...};?POLL;"); the ";" after
// the last may be missing. Anything else is an error, and reading stops at
// the first one: a line not starting with "?", an unknown command, an
// argument that is no JSON object (RFC 8259 read strictly), a WATCH whose
// enable, json or nmea is no true/false, whose raw is no 0, 1, 2 or
// true/false (true is 1), or whose device is no string, a DEVICE whose path
// is no string. Other members are accepted; WATCH collects their names.
// Names and strings come as the relay's 8-bit text, Latin-1 ('?' for a
// character past U+00FF), as the settings' device is and as
// relay/core/gpsd_json.h writes strings back.
//
// Qt-free; pure, any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/line_splitter.h"

namespace relay {

// How the bytes a client sends are cut into the request texts read below:
// a text ends at ';' (kept) or at LF (dropped, and a CR before it), a ';'
// inside a JSON string ending nothing, and an empty one gives nothing; so
//   ?WATCH={"enable":true};?POLL;\r\n   gives ?WATCH={"enable":true}; and ?POLL;
// and a WATCH without a line end is read at once. A text longer than
// kMaxRequestLength bytes is reported once as overlong and thrown away
// through its ';' or LF.
inline constexpr size_t kMaxRequestLength = 8192;
inline constexpr common::LineSplitter::Rules kRequestTextRules{
    kMaxRequestLength, common::LineSplitter::LineEnd::kLf, common::LineSplitter::Overlong::kReport,
    /*skip_empty=*/true, /*end_outside_strings=*/';'};

struct GpsdRequest {
  enum class Kind { kVersion, kDevices, kDevice, kWatch, kPoll, kError };
  Kind kind = Kind::kError;
  // kWatch, kDevice: whether an argument was given ("?WATCH;" only asks),
  // and the members it set.
  bool has_argument = false;
  std::optional<bool> enable, json, nmea;
  std::optional<int> raw;
  std::optional<std::string> device;  // WATCH's device, DEVICE's path
  std::vector<std::string> other_members;
  // kError: what is wrong, for the client's ERROR object.
  std::string error;
};

// The requests of `line` (without its line end) in order; an error ends
// the list. Empty for a line of blanks.
std::vector<GpsdRequest> ParseGpsdRequestLine(std::string_view line);

}  // namespace relay
