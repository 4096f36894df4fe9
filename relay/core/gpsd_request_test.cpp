// Request lines of JSON service clients, well-formed and not.

#include "relay/core/gpsd_request.h"

#include <gtest/gtest.h>

#include <string>

#include "common/core/testing/comma_locale.h"
#include "relay/core/gpsd_json.h"

namespace relay {
namespace {

// A request in one word: the command, WATCH's members, or the error text.
std::string Summary(const GpsdRequest& r) {
  const auto flag = [](const char* name, const std::optional<bool>& value) {
    return value ? std::string(" ") + name + "=" + (*value ? "1" : "0") : std::string();
  };
  switch (r.kind) {
    case GpsdRequest::Kind::kVersion: return "VERSION";
    case GpsdRequest::Kind::kDevices: return "DEVICES";
    case GpsdRequest::Kind::kPoll: return "POLL";
    case GpsdRequest::Kind::kWatch: {
      std::string text = r.has_argument ? "WATCH=" : "WATCH";
      text += flag("enable", r.enable) + flag("json", r.json) + flag("nmea", r.nmea);
      if (r.raw) text += " raw=" + std::to_string(*r.raw);
      if (r.device) text += " device=" + *r.device;
      for (const std::string& other : r.other_members) text += " " + other;
      return text;
    }
    case GpsdRequest::Kind::kDevice:
      return std::string(r.has_argument ? "DEVICE=" : "DEVICE") +
             (r.device ? " path=" + *r.device : std::string());
    case GpsdRequest::Kind::kError: return "ERROR " + r.error;
  }
  return "?";
}

std::vector<std::string> Parse(std::string_view line) {
  std::vector<std::string> summaries;
  for (const GpsdRequest& request : ParseGpsdRequestLine(line)) summaries.push_back(Summary(request));
  return summaries;
}

TEST(GpsdRequestTest, ReadsTheCommandsOfALine) {
  const struct {
    const char* line;
    std::vector<std::string> requests;
  } cases[] = {
      {"?VERSION;", {"VERSION"}},
      {"?DEVICES;", {"DEVICES"}},
      {"?POLL;", {"POLL"}},
      {"?POLL", {"POLL"}},
      {"?WATCH;", {"WATCH"}},
      {R"(?WATCH={"enable":true,"json":true};)", {"WATCH= enable=1 json=1"}},
      {R"(?WATCH={"enable":true,"json":true})", {"WATCH= enable=1 json=1"}},  // as the Python client sends it
      {R"(?WATCH={"enable":true,"nmea":true};)", {"WATCH= enable=1 nmea=1"}},
      {R"(?WATCH={"enable":false};)", {"WATCH= enable=0"}},
      {R"(?WATCH={"enable":true,"raw":2,"device":"/dev/ttyUSB0","x":{"y":"}"}};)",
       {"WATCH= enable=1 raw=2 device=/dev/ttyUSB0 x"}},
      // As a map program's GPS detector sends it: raw as a boolean.
      {R"(?WATCH={"enable":true,"nmea":true,"raw":true};)", {"WATCH= enable=1 nmea=1 raw=1"}},
      {R"(?WATCH={"raw":false};)", {"WATCH= raw=0"}},
      {"?DEVICE;", {"DEVICE"}},
      {R"(?DEVICE={"path":"/dev/ttyUSB0","bps":9600};)", {"DEVICE= path=/dev/ttyUSB0"}},
      {R"(?DEVICE={"native":0};)", {"DEVICE="}},
      {R"(?WATCH={"json":true};?POLL;)", {"WATCH= json=1", "POLL"}},
      {"  ?VERSION; ?DEVICES;\r", {"VERSION", "DEVICES"}},
      {"", {}},
      {" ;\r", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Parse(c.line), c.requests);
  }
}

TEST(GpsdRequestTest, ABadRequestIsAnErrorAndEndsTheLine) {
  const struct {
    std::string line;
    std::vector<std::string> requests;
  } cases[] = {
      {"?FOO;", {"ERROR Unrecognized request '?FOO'"}},
      {"?version;", {"ERROR Unrecognized request '?version'"}},
      {"?POLLX;", {"ERROR Unrecognized request '?POLLX'"}},
      {"?POLL;?NOPE;?VERSION;", {"POLL", "ERROR Unrecognized request '?NOPE'"}},
      {"hello", {"ERROR Unrecognized request: a request begins with '?'"}},
      {std::string("\0\xff\x01", 3), {"ERROR Unrecognized request: a request begins with '?'"}},
      {R"(?WATCH={"enable":tru};)", {"ERROR Invalid WATCH: no valid JSON"}},
      // JSON as its RFC has it: no unknown escape, no raw control byte in a
      // string, no number without a digit on each side of its point, no
      // lone half of a surrogate pair.
      {R"(?WATCH={"enable":true,"x":"\q"};)", {"ERROR Invalid WATCH: no valid JSON"}},
      {"?WATCH={\"enable\":true,\"x\":\"a\tb\"};", {"ERROR Invalid WATCH: no valid JSON"}},
      {R"(?WATCH={"raw":1.};)", {"ERROR Invalid WATCH: no valid JSON"}},
      {R"(?DEVICE={"path":"\ud800"};)", {"ERROR Invalid DEVICE: no valid JSON"}},
      {R"(?WATCH={"enable":true)", {"ERROR Invalid WATCH: the object does not end"}},
      {R"(?WATCH={"enable":"yes"};)", {"ERROR Invalid WATCH: \"enable\" must be true or false"}},
      {R"(?WATCH={"json":1};)", {"ERROR Invalid WATCH: \"json\" must be true or false"}},
      {R"(?WATCH={"raw":3};)", {"ERROR Invalid WATCH: \"raw\" must be 0, 1 or 2"}},
      {R"(?WATCH={"raw":"1"};)", {"ERROR Invalid WATCH: \"raw\" must be 0, 1 or 2"}},
      {R"(?WATCH={"raw":1.5};)", {"ERROR Invalid WATCH: \"raw\" must be 0, 1 or 2"}},
      {R"(?WATCH={"device":1};)", {"ERROR Invalid WATCH: \"device\" must be a string"}},
      {R"(?DEVICE={"path":null};)", {"ERROR Invalid DEVICE: \"path\" must be a string"}},
      {R"(?DEVICE={"path":"/dev/x")", {"ERROR Invalid DEVICE: the object does not end"}},
      {R"(?DEVICE=[1];)", {"ERROR Invalid DEVICE: the object does not end"}},
      {R"(?DEVICES={};)", {"ERROR Unrecognized request '?DEVICES'"}},
      {R"(?WATCH={}};)", {"ERROR Unrecognized request '?WATCH'"}},  // not applied
      {"?WATCH=[true];", {"ERROR Invalid WATCH: the object does not end"}},
      {std::string(5000, '?'), {"ERROR Unrecognized request '" + std::string(32, '?') + "'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    EXPECT_EQ(Parse(c.line), c.requests);
  }
}

// The request texts a client's bytes are cut into hold at most 8 KiB; the
// line end is no part of them (a CR LF after the longest text once made it
// overlong).
TEST(GpsdRequestTest, RequestTextsHoldAtMostTheirLimit) {
  const std::string longest(kMaxRequestLength, 'y');
  const struct {
    const char* name;
    std::string stream;
    std::vector<std::string> texts;  // "!" for an overlong one
  } cases[] = {
      {"the longest, ended by CR LF", longest + "\r\n?POLL;", {longest, "?POLL;"}},
      {"the longest, its ';' included", longest.substr(1) + ";?POLL;",
       {longest.substr(1) + ";", "?POLL;"}},
      {"one byte more, thrown away through its LF", longest + "y\r\n?POLL;", {"!", "?POLL;"}},
      {"one byte more, thrown away through its ';'", longest + ";?POLL;", {"!", "?POLL;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    common::LineSplitter splitter(kRequestTextRules);
    std::vector<std::string> texts;
    for (const common::LineSplitter::Line& line : splitter.Append(c.stream)) {
      texts.push_back(line.overlong ? "!" : line.text);
    }
    EXPECT_EQ(texts, c.texts);
  }
}

// A client's strings are Unicode; the relay holds and writes back 8-bit
// text read as Latin-1. Each was once written back from its UTF-8 bytes,
// "é" as "\u00c3\u00a9", and a client's device path never matched the
// settings' one.
TEST(GpsdRequestTest, TheClientsStringsComeBackAsItWroteThem) {
  const struct {
    std::string line;
    std::string device;  // DEVICE's path or WATCH's device, as the relay holds it
    std::string answer;  // the WATCH answer, or the ERROR of a DEVICE
  } cases[] = {
      {"?WATCH={\"\xC3\xA9t\xC3\xA9\":true};", "",  // was "\u00c3\u00a9t\u00c3\u00a9"
       R"({"class":"WATCH","enable":false,"json":false,"nmea":false,"raw":0,"scaled":false,)"
       R"("timing":false,"split24":false,"pps":false,"\u00e9t\u00e9":false})"},
      {R"(?WATCH={"\u00e9t\u00e9":true};)", "",  // was "\u00c3\u00a9t\u00c3\u00a9"
       R"({"class":"WATCH","enable":false,"json":false,"nmea":false,"raw":0,"scaled":false,)"
       R"("timing":false,"split24":false,"pps":false,"\u00e9t\u00e9":false})"},
      {"?WATCH={\"\xE2\x82\xAC\":true,\"device\":\"/dev/tty\xC3\xA9\"};", "/dev/tty\xE9",
       // was "\u00e2\u0082\u00ac" and "/dev/tty\u00c3\u00a9"
       R"({"class":"WATCH","enable":false,"json":false,"nmea":false,"raw":0,"scaled":false,)"
       R"("timing":false,"split24":false,"pps":false,"device":"/dev/tty\u00e9","?":false})"},
      {"?DEVICE={\"path\":\"/dev/tty\xC3\xA9\"};", "/dev/tty\xE9",  // was "/dev/tty\u00c3\u00a9"
       R"({"class":"ERROR","message":"No such device as /dev/tty\u00e9"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<GpsdRequest> requests = ParseGpsdRequestLine(c.line);
    ASSERT_EQ(requests.size(), 1u);
    const GpsdRequest& r = requests[0];
    EXPECT_EQ(r.device.value_or(""), c.device);
    const std::string answer =
        r.kind == GpsdRequest::Kind::kDevice
            ? ErrorObject("No such device as " + r.device.value_or(""))
            : WatchObject({r.enable.value_or(false), r.json.value_or(false), r.nmea.value_or(false),
                           r.raw.value_or(0), r.device.value_or(""), r.other_members});
    EXPECT_EQ(answer, c.answer + "\r\n");
  }
}

// A reader that took numbers with the C library's strtod would read "1.5"
// as 1 under a decimal comma, and let it pass as raw 1.
TEST(GpsdRequestTest, ReadsNumbersAlikeUnderADecimalComma) {
  common::testing::ScopedCommaLocale comma;
  // Without the comma locale the test would prove nothing: fail, never skip.
  ASSERT_TRUE(comma.ok()) << comma.error();
  const std::vector<std::string> fraction = Parse(R"(?WATCH={"raw":1.5};)");
  const std::vector<std::string> whole = Parse(R"(?WATCH={"raw":2.0,"x":1.25e1};)");
  EXPECT_EQ(fraction, std::vector<std::string>{"ERROR Invalid WATCH: \"raw\" must be 0, 1 or 2"});
  EXPECT_EQ(whole, std::vector<std::string>{"WATCH= raw=2 x"});
}

}  // namespace
}  // namespace relay
