/*
 * Builds the service's JSON objects by appending text to one string, members in the order of the
 * Add calls. TPV, SKY and DEVICE are first made by helpers that add no line end, because POLL and
 * DEVICES nest the same text inside an array. The public functions for those three append CR LF to
 * it, and the others end their object through Line(). Nothing is kept between calls, so an answer
 * depends on the arguments alone.
 */
#include "relay/core/gpsd_json.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "common/core/json_text.h"
#include "common/core/number_text.h"

namespace relay {
namespace {

// Builds one object member by member: {"class":"X","a":1,...}.
class JsonObject {
 public:
  // The class goes in first, so every later member follows a comma.
  explicit JsonObject(std::string_view json_class) { Add("class", json_class); }

  JsonObject& Add(std::string_view key, std::string_view text) {
    Key(key);
    AppendString(text);
    return *this;
  }
  // Without this overload a literal such as "NMEA0183" would pick the bool one, a built-in
  // conversion winning over the one to string_view, and come out as true.
  JsonObject& Add(std::string_view key, const char* text) { return Add(key, std::string_view(text)); }
  JsonObject& Add(std::string_view key, int64_t number) {
    Key(key);
    out_ += std::to_string(number);
    return *this;
  }
  // A plain int would otherwise convert equally well to int64_t and bool, and the call would be
  // ambiguous.
  JsonObject& Add(std::string_view key, int number) { return Add(key, int64_t{number}); }
  JsonObject& Add(std::string_view key, bool value) {
    Key(key);
    out_ += value ? "true" : "false";
    return *this;
  }
  // A number JSON cannot write (infinite, NaN) has no value either.
  JsonObject& Add(std::string_view key, std::optional<double> number, int decimals) {
    // Returns before Key(), so neither a name nor a stray comma is left behind.
    if (!number || !std::isfinite(*number)) return *this;
    Key(key);
    out_ += common::FormatFixed(*number, decimals);
    return *this;
  }
  // An empty optional leaves the member out, while a 0 in it is written as 0.
  JsonObject& Add(std::string_view key, std::optional<int> number) {
    return number ? Add(key, *number) : *this;
  }
  // `json` is already JSON text (an object or an array).
  JsonObject& AddJson(std::string_view key, std::string_view json) {
    Key(key);
    out_ += json;
    return *this;
  }

  // The object without a line end, for nesting.
  std::string Text() const { return out_ + "}"; }
  // The brace goes on a copy: out_ itself stays open.
  std::string Line() const { return out_ + "}\r\n"; }

 private:
  // Escaped like any string: WATCH answers with the names a client chose.
  void Key(std::string_view key) {
    // Only the opening brace is there at size 1; anything longer already holds a member.
    if (out_.size() > 1) out_ += ',';
    AppendString(key);
    out_ += ':';
  }
  void AppendString(std::string_view text) {
    common::AppendJsonString(out_, text, common::JsonTextBytes::kLatin1AsAscii);
  }

  std::string out_ = "{";
};

std::string PositionText(const PositionReport& p, std::string_view device) {
  JsonObject tpv("TPV");
  // `status` is left out when unset, but `mode` is always written, cast because a scoped enum does
  // not convert to int by itself.
  tpv.Add("device", device).Add("status", p.status).Add("mode", static_cast<int>(p.mode));
  if (!p.time.empty()) tpv.Add("time", p.time);
  // Nine decimals keep a position to about 0.1 mm: 6.5381733333 becomes 6.538173333.
  tpv.Add("ept", p.ept, 3).Add("lat", p.lat, 9).Add("lon", p.lon, 9);
  // "alt" is the protocol's older name of altMSL, still read by clients.
  tpv.Add("altHAE", p.alt_hae, 3).Add("altMSL", p.alt_msl, 3).Add("alt", p.alt_msl, 3);
  tpv.Add("epv", p.epv, 3).Add("geoidSep", p.geoid_sep, 3);
  tpv.Add("speed", p.speed, 3).Add("track", p.track, 4).Add("climb", p.climb, 3);
  tpv.Add("eph", p.eph, 3);
  return tpv.Text();
}

std::string SkyText(const SkyReport& sky, std::string_view device) {
  JsonObject object("SKY");
  object.Add("device", device);
  object.Add("hdop", sky.hdop, 2).Add("vdop", sky.vdop, 2).Add("pdop", sky.pdop, 2);
  // nSat is the length of the list, but uSat is taken from the report, not counted from the `used`
  // flags below; whoever fills the report keeps the two in step.
  object.Add("nSat", static_cast<int>(sky.satellites.size())).Add("uSat", sky.used_count);
  std::string satellites = "[";
  for (const SatelliteView& s : sky.satellites) {
    if (satellites.size() > 1) satellites += ',';
    // Put together by hand because JsonObject would begin each satellite with a class. PRN is
    // always present, so each later member can carry its own leading comma.
    std::string text = "{\"PRN\":" + std::to_string(s.prn);
    if (s.elevation) text += ",\"el\":" + std::to_string(*s.elevation);
    if (s.azimuth) text += ",\"az\":" + std::to_string(*s.azimuth);
    // An untracked satellite has no signal: 0, as the protocol writes it.
    text += ",\"ss\":" + std::to_string(s.snr.value_or(0));
    text += s.used ? ",\"used\":true" : ",\"used\":false";
    // A number that belongs to no known system gets neither member: PRN 66 gives gnssid 6 and svid
    // 2, PRN 999 gives none.
    if (const std::optional<GnssSatelliteId> id = SatelliteIdOf(s.prn)) {
      text += ",\"gnssid\":" + std::to_string(id->gnssid) + ",\"svid\":" + std::to_string(id->svid);
    }
    text += '}';
    satellites += text;
  }
  object.AddJson("satellites", satellites + "]");
  return object.Text();
}

std::string DeviceText(const DeviceDescription& device) {
  JsonObject object("DEVICE");
  object.Add("path", device.path).Add("driver", "NMEA0183");
  // Tests whether a time is set, not its value, so 0 (the start of 1970) would still be written.
  if (device.activated_ms) object.Add("activated", IsoUtcTime(*device.activated_ms));
  object.Add("flags", 1).Add("native", 0).Add("bps", device.bps);
  object.Add("parity", "N").Add("stopbits", 1);
  return object.Text();
}

}  // namespace

// The one release text serves as both `release` and `rev`.
std::string VersionObject(std::string_view release) {
  return JsonObject("VERSION")
      .Add("release", release)
      .Add("rev", release)
      .Add("proto_major", kGpsdProtoMajor)
      .Add("proto_minor", kGpsdProtoMinor)
      .Line();
}

std::string DeviceObject(const DeviceDescription& device) { return DeviceText(device) + "\r\n"; }

std::string DevicesObject(const DeviceDescription& device) {
  return JsonObject("DEVICES").AddJson("devices", "[" + DeviceText(device) + "]").Line();
}

// Echoes the policy in effect; `device` appears only when the client named one.
std::string WatchObject(const WatchPolicy& policy) {
  JsonObject watch("WATCH");
  watch.Add("enable", policy.enable).Add("json", policy.json).Add("nmea", policy.nmea);
  watch.Add("raw", policy.raw).Add("scaled", false).Add("timing", false).Add("split24", false);
  watch.Add("pps", false);
  if (!policy.device.empty()) watch.Add("device", policy.device);
  for (const std::string& member : policy.other_members) {
    // Must list every name written above. One missing here would appear twice in the object if a
    // client also sent it. "device" counts even when it was not written, so a client's name cannot
    // bring it back as false.
    static constexpr std::string_view kWritten[] = {"class", "enable", "json", "nmea", "raw",
                                                    "scaled", "timing", "split24", "pps", "device"};
    if (std::ranges::find(kWritten, member) == std::end(kWritten)) watch.Add(member, false);
  }
  return watch.Line();
}

std::string PositionObject(const PositionReport& position, std::string_view device) {
  return PositionText(position, device) + "\r\n";
}

std::string SkyObject(const SkyReport& sky, std::string_view device) {
  return SkyText(sky, device) + "\r\n";
}

// Both arrays are present even with no report, and `active` is the number 1 or 0, not true or
// false.
std::string PollObject(int64_t now_ms, bool active, const std::optional<PositionReport>& position,
                       const std::optional<SkyReport>& sky, std::string_view device) {
  return JsonObject("POLL")
      .Add("time", IsoUtcTime(now_ms))
      .Add("active", active ? 1 : 0)
      .AddJson("tpv", position ? "[" + PositionText(*position, device) + "]" : "[]")
      .AddJson("sky", sky ? "[" + SkyText(*sky, device) + "]" : "[]")
      .Line();
}

// Values that are not set drop out one by one, so a report may carry any subset of them.
std::string NoiseObject(const NoiseReport& noise, std::string_view device) {
  JsonObject gst("GST");
  gst.Add("device", device);
  if (!noise.time.empty()) gst.Add("time", noise.time);
  gst.Add("rms", noise.rms, 3).Add("major", noise.major, 3).Add("minor", noise.minor, 3);
  gst.Add("orient", noise.orient, 3).Add("lat", noise.lat, 3).Add("lon", noise.lon, 3);
  gst.Add("alt", noise.alt, 3);
  return gst.Line();
}

// The message may quote what a client sent, since Add escapes quotes, backslashes and control
// bytes.
std::string ErrorObject(std::string_view message) {
  return JsonObject("ERROR").Add("message", message).Line();
}

}  // namespace relay
