#pragma once
// Reads the reports of a server that speaks gpsd's JSON protocol (gpsd
// itself, or the relay's JSON port), one JSON object per line, as the
// gpsd_json(5) manual page documents them, into the relay's record form
// (relay_link::Record), so that the window shows them exactly as it shows
// the relay's lines (display/core/parse_line.h, RecordTexts).
//
// Objects read, by their "class":
//   VERSION  the server's greeting: a record with code 0, shown as a status
//            line is (the placeholders)
//   TPV      "mode" 2 or 3: a fix, code 200, with
//              longitude, latitude  "lon", "lat" (degrees, -180..180 and
//                                   -90..90) as the relay writes them:
//                                   hemisphere letter from the sign, five
//                                   decimals, "." ("E8.12345", "S33.50000")
//              speed                "speed" in m/s as whole km/h, rounded to
//                                   nearest as the relay rounds its km/h
//                                   (0 to 100000 m/s; else left out)
//              time                 "time" as hhmmss: "2015-04-23T09:00:05.000Z"
//                                   gives "090005"; a number (seconds since
//                                   1970, as old servers send it) too
//              satellites           from the last SKY object, 0 before it
//            A value that is missing or not of its form is left empty, so
//            its label keeps the placeholder.
//            "mode" 0 or 1: no fix, code 501, shown as a 501 line is.
//   SKY      the satellites in use: "uSat", else the number of entries of
//            "satellites" whose "used" is true; they show with the last
//            TPV's record.
// Any other line is ignored and changes nothing: another class, a TPV
// without a numeric "mode", a SKY without either count, a line that is not
// one JSON object (text after the object, say), or a line longer than the
// caller's cap (ServerReader drops those). Numbers are read the same under
// every locale. Not thread-safe.

#include <string_view>

#include "common/relay_link/line_protocol.h"

namespace display {

// What the viewer sends once it knows the server speaks JSON: reports as
// JSON objects from now on.
inline constexpr std::string_view kWatchCommand = "?WATCH={\"enable\":true,\"json\":true};\n";

class GpsdJsonReader {
 public:
  enum class Report { kIgnored, kVersion, kFix, kSatellites };

  // Reads one line without its line end. Returns what it was; for anything
  // but kIgnored, record() has changed.
  Report ReadLine(std::string_view line);

  // What is to be shown now; code 0 before the first TPV.
  const relay_link::Record& record() const { return record_; }

 private:
  relay_link::Record record_;
  std::string satellites_ = "0";  // from the last SKY
};

}  // namespace display
