/*
 * Checks the exact text of each kind of object against a literal, so member order, decimals and
 * left-out members all count. One test fills a few reports and descriptions, passes them to the
 * public functions while building a table, then compares line by line. Changing the order of the
 * Add calls or a number of decimals in the writer means changing the literals here too.
 */
#include "relay/core/gpsd_json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace relay {
namespace {

// 2011-02-21T10:21:31.000Z
constexpr int64_t kTime_ms = 1298283691000;

// Reports are shared between cases: `no_fix`, for example, is written both as a TPV of its own and
// inside a POLL.
TEST(GpsdJsonTest, ObjectsAsClientsReadThem) {
  // Every member has a value, so the expected text shows the whole TPV in order. The negative
  // latitude and climb check the sign, and the speed 0.11317777 checks rounding, to 0.113.
  PositionReport fix;
  fix.mode = FixMode::k3D;
  fix.time = "2011-02-21T10:21:31.000Z";
  fix.lat = -51.484366667;
  fix.lon = 6.5381733333;
  fix.alt_msl = 29.7;
  fix.alt_hae = 77.1;
  fix.geoid_sep = 47.4;
  fix.speed = 0.11317777;
  fix.track = 30.68;
  fix.status = 2;
  fix.climb = -0.25;
  fix.eph = 4.275;
  fix.epv = 12.075;
  fix.ept = 0.005;
  // In the POLL case this is a report that exists but knows little, so `tpv` holds one object with
  // mode 1; std::nullopt in the case before it gives an empty array.
  PositionReport no_fix;  // mode 1, nothing known
  // The infinite latitude and the NaN speed must vanish together with their names, leaving the
  // longitude between them with correct commas.
  PositionReport unwritable;
  unwritable.mode = FixMode::k2D;
  unwritable.lat = std::numeric_limits<double>::infinity();
  unwritable.lon = 6.5;
  unwritable.speed = std::numeric_limits<double>::quiet_NaN();
  // vdop stays unset, so hdop is followed directly by pdop.
  SkyReport sky;
  sky.hdop = 1.31;
  sky.pdop = 1.62;
  // Matches the single satellite marked used below; the writer copies this number without checking
  // it.
  sky.used_count = 1;
  // In each entry: PRN, elevation, azimuth, signal, used. 32 has no signal and 36 has nothing but
  // its number, so both show ss 0, and 36 also lacks el and az. 36 and 123 are two numberings of
  // one satellite and both give gnssid 1, svid 123. 66 becomes gnssid 6, svid 2, and 999 belongs
  // to no system, so it has no ids.
  sky.satellites = {{20, 54, 245, 16, true}, {32, 86, 204, std::nullopt, false},
                    {36, std::nullopt, std::nullopt, std::nullopt, false},
                    {123, 5, 6, 7, false},
                    {66, 10, 20, 30, false}, {999, 1, 2, 3, false}};
  // `alt` is left unset and must be missing from the GST.
  NoiseReport noise;
  noise.time = "2011-02-21T10:21:31.000Z";
  noise.rms = 2.44;
  noise.major = 1.66;
  noise.minor = 1.12;
  noise.orient = 68.9;
  noise.lat = 1.6;
  noise.lon = 1.2;
  // The two differ in the activation time, which decides whether "activated" is written, and in
  // speed, so a fixed bps would show.
  const DeviceDescription open{"/dev/ttyUSB0", 4800, kTime_ms};
  const DeviceDescription closed{"/dev/ttyUSB0", 9600, std::nullopt};

  // The WATCH case with "remote", "raw" and "device" among the other members expects only "remote"
  // to be added as false: raw is already written, and device stays out because none was named. The
  // second POLL case adds 5 ms to the time to show that milliseconds are kept, as .005Z.
  const struct {
    const char* name;
    std::string line;
    // Without the line end, which the loop adds.
    std::string expected;
  } cases[] = {
      {"version", VersionObject("0.72"),
       R"({"class":"VERSION","release":"0.72","rev":"0.72","proto_major":3,"proto_minor":14})"},
      {"3D fix", PositionObject(fix, "/dev/ttyUSB0"),
       R"({"class":"TPV","device":"/dev/ttyUSB0","status":2,"mode":3,"time":"2011-02-21T10:21:31.000Z",)"
       R"("ept":0.005,"lat":-51.484366667,"lon":6.538173333,"altHAE":77.100,"altMSL":29.700,)"
       R"("alt":29.700,"epv":12.075,"geoidSep":47.400,"speed":0.113,"track":30.6800,"climb":-0.250,)"
       R"("eph":4.275})"},
      {"no fix: only what is known", PositionObject(no_fix, "/dev/ttyUSB0"),
       R"({"class":"TPV","device":"/dev/ttyUSB0","mode":1})"},
      {"numbers JSON cannot write are left out", PositionObject(unwritable, "/dev/ttyUSB0"),
       R"({"class":"TPV","device":"/dev/ttyUSB0","mode":2,"lon":6.500000000})"},
      {"sky: every system numbered, an untracked satellite at ss 0", SkyObject(sky, "/dev/ttyUSB0"),
       R"({"class":"SKY","device":"/dev/ttyUSB0","hdop":1.31,"pdop":1.62,"nSat":6,"uSat":1,)"
       R"("satellites":[{"PRN":20,"el":54,"az":245,"ss":16,"used":true,"gnssid":0,"svid":20},)"
       R"({"PRN":32,"el":86,"az":204,"ss":0,"used":false,"gnssid":0,"svid":32},)"
       R"({"PRN":36,"ss":0,"used":false,"gnssid":1,"svid":123},)"
       R"({"PRN":123,"el":5,"az":6,"ss":7,"used":false,"gnssid":1,"svid":123},)"
       R"({"PRN":66,"el":10,"az":20,"ss":30,"used":false,"gnssid":6,"svid":2},)"
       R"({"PRN":999,"el":1,"az":2,"ss":3,"used":false}]})"},
      {"gst", NoiseObject(noise, "/dev/ttyUSB0"),
       R"({"class":"GST","device":"/dev/ttyUSB0","time":"2011-02-21T10:21:31.000Z","rms":2.440,)"
       R"("major":1.660,"minor":1.120,"orient":68.900,"lat":1.600,"lon":1.200})"},
      {"devices while open", DevicesObject(open),
       R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/ttyUSB0",)"
       R"("driver":"NMEA0183","activated":"2011-02-21T10:21:31.000Z","flags":1,"native":0,)"
       R"("bps":4800,"parity":"N","stopbits":1}]})"},
      {"device closed: no activated", DeviceObject(closed),
       R"({"class":"DEVICE","path":"/dev/ttyUSB0","driver":"NMEA0183","flags":1,"native":0,)"
       R"("bps":9600,"parity":"N","stopbits":1})"},
      {"watch with members the relay does not serve",
       WatchObject({true, true, false, 0, "", {"remote", "raw", "device"}}),
       R"({"class":"WATCH","enable":true,"json":true,"nmea":false,"raw":0,"scaled":false,)"
       R"("timing":false,"split24":false,"pps":false,"remote":false})"},
      {"watch of a device, raw",
       WatchObject({true, false, true, 2, "/dev/ttyUSB0", {}}),
       R"({"class":"WATCH","enable":true,"json":false,"nmea":true,"raw":2,"scaled":false,)"
       R"("timing":false,"split24":false,"pps":false,"device":"/dev/ttyUSB0"})"},
      {"watch: a client's member names are escaped like strings",
       WatchObject({false, false, false, 0, "", {"a\"b\\", std::string("\0\x1f\r\n", 4), "\xe9t\xe9"}}),
       R"({"class":"WATCH","enable":false,"json":false,"nmea":false,"raw":0,"scaled":false,)"
       R"("timing":false,"split24":false,"pps":false,"a\"b\\":false,"\u0000\u001f\u000d\u000a":false,)"
       R"("\u00e9t\u00e9":false})"},
      {"poll with nothing yet", PollObject(kTime_ms, false, std::nullopt, std::nullopt, "/dev/ttyS0"),
       R"({"class":"POLL","time":"2011-02-21T10:21:31.000Z","active":0,"tpv":[],"sky":[]})"},
      {"poll", PollObject(kTime_ms + 5, true, no_fix, SkyReport{}, "/dev/ttyS0"),
       R"({"class":"POLL","time":"2011-02-21T10:21:31.005Z","active":1,)"
       R"("tpv":[{"class":"TPV","device":"/dev/ttyS0","mode":1}],)"
       R"("sky":[{"class":"SKY","device":"/dev/ttyS0","nSat":0,"uSat":0,"satellites":[]}]})"},
      {"error texts are escaped into ASCII", ErrorObject("Unrecognized request '\"\\\x01\xe9'"),
       R"({"class":"ERROR","message":"Unrecognized request '\"\\\u0001\u00e9'"})"},
  };
  // EXPECT_EQ does not stop the loop, so one run reports every case that differs, each under its
  // name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the whole line, so a missing or doubled CR LF fails as well.
    EXPECT_EQ(c.line, c.expected + "\r\n");
  }
}

}  // namespace
}  // namespace relay
