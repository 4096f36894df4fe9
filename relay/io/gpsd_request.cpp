/*
 * Splits one line from a client into its requests, left to right, cutting each piece off the front
 * of a string_view until nothing is left. A WATCH argument takes a detour: ObjectLength finds
 * where its JSON ends, so that parsing can go on behind it, and ReadWatchArgument lets Qt read the
 * object itself. Errors are returned as entries of the list, and the first one ends the line,
 * placed after the good requests that came before it.
 */
#include "relay/io/gpsd_request.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <cctype>

namespace relay {
namespace {

// Leaves kind at its default; ParseGpsdRequestLine counts on that default being kError when it
// decides whether to stop.
GpsdRequest Error(std::string message) {
  GpsdRequest request;
  request.error = std::move(message);
  return request;
}

// The carriage return counts as blank, so a line sent with CR LF ends as one with LF alone does.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The length of the JSON object at the start of `text`, through its closing
// brace, braces inside strings not counted; npos when it never closes.
size_t ObjectLength(std::string_view text) {
  // For {"enable":true};?POLL; the depth goes to 1, back to 0 at index 14, and the result is 15.
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Steps over the escaped character, so that \" is not taken for the end of the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

GpsdRequest ReadWatchArgument(std::string_view json) {
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray(json.data(), static_cast<qsizetype>(json.size())), &parse_error);
  if (!document.isObject()) {
    return Error("Invalid WATCH: " + (parse_error.error != QJsonParseError::NoError
                                          ? parse_error.errorString().toStdString()
                                          : std::string("not an object")));
  }
  // has_argument tells ?WATCH={} from a bare ?WATCH; since both have the kind kWatch.
  GpsdRequest request;
  request.kind = GpsdRequest::Kind::kWatch;
  request.has_argument = true;
  const QJsonObject object = document.object();
  for (auto member = object.begin(); member != object.end(); ++member) {
    const std::string name = member.key().toStdString();
    std::optional<bool>* known = name == "enable" ? &request.enable
                                 : name == "json" ? &request.json
                                 : name == "nmea" ? &request.nmea
                                                  : nullptr;
    if (known == nullptr) {
      // An unknown member is no error: its name is kept for the caller and its value is dropped.
      request.other_members.push_back(name);
    } else if (member.value().isBool()) {
      *known = member.value().toBool();
    } else {
      return Error("Invalid WATCH: \"" + name + "\" must be true or false");
    }
  }
  return request;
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
    } else if (name == "WATCH" && !line.empty() && line.front() == '=') {
      const size_t length = ObjectLength(line.substr(1));
      // Has to be tested before the cut below: 1 + npos wraps to 0, which would remove nothing
      // from the line.
      if (length == std::string_view::npos) {
        requests.push_back(Error("Invalid WATCH: the object does not end"));
        return requests;
      }
      request = ReadWatchArgument(line.substr(1, length));
      // The 1 is the '=' sign: with a 15-character object 16 characters go.
      line.remove_prefix(1 + length);
    } else if (name == "WATCH") {
      request.kind = GpsdRequest::Kind::kWatch;
    } else {
      request = Error("Unrecognized request '" + word + "'");
    }
    // ?POLLx yields the name POLL but goes on with x, and ?VERSION={} goes on with =, so both
    // become errors here. A blank separates as well as a semicolon: ?POLL ?DEVICES gives two
    // requests.
    const bool ends_here = line.empty() || line.front() == ';' || IsBlank(line.front());
    if (request.kind != GpsdRequest::Kind::kError && !ends_here) {
      request = Error("Unrecognized request '" + word + "'");
    }
    requests.push_back(std::move(request));
    if (requests.back().kind == GpsdRequest::Kind::kError) return requests;
  }
}

}  // namespace relay
