#include "relay/core/gpsd_request.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

#include "common/core/json_text.h"
#include "common/core/utf8_text.h"

namespace relay {
namespace {

using Json = nlohmann::json;

// A string of the client's JSON, Unicode in UTF-8, as the relay's 8-bit
// text, which is compared with the settings' device and written back as
// Latin-1.
std::string EightBitText(std::string_view utf8) { return common::Utf8ToLatin1(utf8); }

GpsdRequest Error(std::string message) {
  GpsdRequest request;
  request.error = std::move(message);
  return request;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The length of the JSON object at the start of `text`, through its closing
// brace, braces inside strings not counted; npos when it never closes.
size_t ObjectLength(std::string_view text) {
  int depth = 0;
  common::JsonStringScan scan;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!scan.in_string()) {
      if (c == '{') {
        ++depth;
      } else if (c == '}' && --depth == 0) {
        return i + 1;
      }
    }
    scan.Take(c);
  }
  return std::string_view::npos;
}

// The members of a WATCH's object.
GpsdRequest ReadWatchMembers(const Json& object, GpsdRequest request) {
  for (const auto& [name, value] : object.items()) {
    std::optional<bool>* known = name == "enable" ? &request.enable
                                 : name == "json" ? &request.json
                                 : name == "nmea" ? &request.nmea
                                                  : nullptr;
    if (known != nullptr) {
      if (!value.is_boolean()) {
        return Error("Invalid WATCH: \"" + name + "\" must be true or false");
      }
      *known = value.get<bool>();
    } else if (name == "raw") {
      // A map program sends true; the protocol's numbers are 0, 1 and 2.
      const double raw = value.is_boolean()  ? value.get<bool>()
                         : value.is_number() ? value.get<double>()
                                             : -1;
      if (raw != 0 && raw != 1 && raw != 2) {
        return Error("Invalid WATCH: \"raw\" must be 0, 1 or 2");
      }
      request.raw = static_cast<int>(raw);
    } else if (name == "device") {
      if (!value.is_string()) return Error("Invalid WATCH: \"device\" must be a string");
      request.device = EightBitText(value.get_ref<const std::string&>());
    } else {
      request.other_members.push_back(EightBitText(name));
    }
  }
  return request;
}

// The members of a DEVICE's object.
GpsdRequest ReadDeviceMembers(const Json& object, GpsdRequest request) {
  if (const auto path = object.find("path"); path != object.end()) {
    if (!path->is_string()) return Error("Invalid DEVICE: \"path\" must be a string");
    request.device = EightBitText(path->get_ref<const std::string&>());
  }
  return request;
}

// `json`, the argument of command `name` ("WATCH"), as a request of its
// `kind`, its members read by `read_members`; or an error.
GpsdRequest ReadArgument(std::string_view json, const std::string& name, GpsdRequest::Kind kind,
                         GpsdRequest (*read_members)(const Json&, GpsdRequest)) {
  const Json object = Json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (!object.is_object()) {
    return Error("Invalid " + name + ": " +
                 (object.is_discarded() ? "no valid JSON" : "not an object"));
  }
  GpsdRequest request;
  request.kind = kind;
  request.has_argument = true;
  return read_members(object, std::move(request));
}

}  // namespace

std::vector<GpsdRequest> ParseGpsdRequestLine(std::string_view line) {
  std::vector<GpsdRequest> requests;
  while (true) {
    while (!line.empty() && (IsBlank(line.front()) || line.front() == ';')) line.remove_prefix(1);
    if (line.empty()) return requests;
    if (line.front() != '?') {
      requests.push_back(Error("Unrecognized request: a request begins with '?'"));
      return requests;
    }
    // The command as the client wrote it, for an error message.
    const std::string word(line.substr(0, std::min<size_t>(line.find_first_of(";= \t"), 32)));
    size_t name_end = 1;
    while (name_end < line.size() && std::isupper(static_cast<unsigned char>(line[name_end]))) {
      ++name_end;
    }
    const std::string name(line.substr(1, name_end - 1));
    line.remove_prefix(name_end);
    GpsdRequest request;
    if (name == "VERSION") {
      request.kind = GpsdRequest::Kind::kVersion;
    } else if (name == "DEVICES") {
      request.kind = GpsdRequest::Kind::kDevices;
    } else if (name == "POLL") {
      request.kind = GpsdRequest::Kind::kPoll;
    } else if ((name == "WATCH" || name == "DEVICE") && !line.empty() && line.front() == '=') {
      const size_t length = ObjectLength(line.substr(1));
      if (length == std::string_view::npos) {
        requests.push_back(Error("Invalid " + name + ": the object does not end"));
        return requests;
      }
      const std::string_view argument = line.substr(1, length);
      request = name == "WATCH"
                    ? ReadArgument(argument, name, GpsdRequest::Kind::kWatch, ReadWatchMembers)
                    : ReadArgument(argument, name, GpsdRequest::Kind::kDevice, ReadDeviceMembers);
      line.remove_prefix(1 + length);
    } else if (name == "WATCH") {
      request.kind = GpsdRequest::Kind::kWatch;
    } else if (name == "DEVICE") {
      request.kind = GpsdRequest::Kind::kDevice;
    } else {
      request = Error("Unrecognized request '" + word + "'");
    }
    const bool ends_here = line.empty() || line.front() == ';' || IsBlank(line.front());
    if (request.kind != GpsdRequest::Kind::kError && !ends_here) {
      request = Error("Unrecognized request '" + word + "'");
    }
    requests.push_back(std::move(request));
    if (requests.back().kind == GpsdRequest::Kind::kError) return requests;
  }
}

}  // namespace relay
