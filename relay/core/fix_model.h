#pragma once
// Turns the sentences of a GPS receiver, of every satellite system, into one
// position report per fix cycle and the receiver's view of the sky: what the
// relay's JSON service sends as TPV and SKY objects.
//
// A fix cycle is the run of sentences that carry one UTC time (GGA, RMC,
// GLL, ZDA of any talker) together with the sentences without a time (GSA,
// GSV) between them. A cycle is reported once:
//   - at once when the sentence arrives that ended the cycle before (the
//     last timed sentence type of that cycle, e.g. RMC for a receiver that
//     sends GGA, GSA, GSV, RMC), so the report follows the receiver's last
//     sentence without waiting for the next second;
//   - otherwise when a sentence with another time begins the next cycle.
// A report holds only what the sentences of its own cycle said: position,
// speed and altitude of one second never go out with the time of another.
// GSA and GSV are kept across cycles; GSA's mode counts for the cycle it
// stands in and the one after.
//
// Understood, from any talker (GP, GL, GA, GB, BD, GN, QZ, ...):
//   $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//          time   lat        lon         quality  HDOP alt MSL, geoid separation
//   $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//          time   status A/V             knots  track  ddmmyy
//   $GPGLL,4916.45,N,12311.12,W,225444,A*1D         position, time, status
//   $GPZDA,201530.00,04,07,2002,00,00*60            time, day, month, year
//   $GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39  fix mode, PRNs used, PDOP HDOP VDOP
//   $GPGSV,2,1,08,01,40,083,46,02,17,308,41,...*75  message n of m: PRN, el, az, SNR
//   $GPGST,123519,2.44,1.66,1.12,68.9,1.6,1.2,2.52*6A  RMS, error ellipse, lat lon alt sigma
// Sentences whose checksum does not match, proprietary ones and other
// types change nothing. Empty fields count as unknown.
//
// The date comes from RMC or ZDA; once known it is carried on, and moves to
// the next day when the time of day runs past midnight. Without a date a
// report has no time.
//
// Error estimates follow what the gpsd daemon reports for NMEA receivers,
// so that a client sees the same figures from both: eph is HDOP (GGA's,
// else GSA's) times 19 m, epv GSA's VDOP times 23 m (3D only), both a
// quarter of that for a differential fix, and ept 0.005 s with a time.
// Nothing else is estimated: epx and epy would need DOPs along each axis,
// which NMEA does not carry. A GST sentence is reported as it is, beside
// the cycle's position.
//
// Qt-free and not thread-safe: one thread feeds it and reads its reports.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace relay {

struct SimulatedFix;  // relay_protocol.h

// Fix modes as the JSON protocol numbers them.
enum class FixMode { kNoFix = 1, k2D = 2, k3D = 3 };

// A time-position-velocity report. Optional members are absent when the
// cycle did not tell them.
struct PositionReport {
  FixMode mode = FixMode::kNoFix;
  std::string time;               // "2011-02-21T10:21:28.000Z", empty without a date
  std::optional<double> lat;      // degrees, south negative (modes 2 and 3)
  std::optional<double> lon;      // degrees, west negative (modes 2 and 3)
  std::optional<double> alt_msl;  // metres above mean sea level (mode 3)
  std::optional<double> alt_hae;  // metres above the ellipsoid (mode 3, with a geoid separation)
  std::optional<double> geoid_sep;
  std::optional<double> speed;  // metres per second over ground
  std::optional<double> track;  // degrees from true north
  std::optional<int> status;    // 2: a differential fix (GGA quality 2, RMC mode D)
  std::optional<double> climb;  // metres per second, from the last 3D fix's altitude
  std::optional<double> eph, epv;  // metres (see above)
  std::optional<double> ept;       // seconds, with a time
};

// A GST sentence: the receiver's pseudorange noise statistics.
struct NoiseReport {
  std::string time;  // as PositionReport's, empty without a date
  std::optional<double> rms;                  // of the range inputs, metres
  std::optional<double> major, minor, orient;  // error ellipse: metres, metres, degrees
  std::optional<double> lat, lon, alt;        // standard deviations, metres
};

// One satellite of the sky view. `prn` is unique across systems: GPS 1-32,
// SBAS 33-64 (as GPS sentences number it; 120-158 from other talkers),
// GLONASS 65-96, QZSS 193-202, Galileo 301-336, BeiDou 401-463.
struct SatelliteView {
  int prn = 0;
  std::optional<int> elevation;  // degrees
  std::optional<int> azimuth;    // degrees from true north
  std::optional<int> snr;        // dB-Hz; absent while not tracked
  bool used = false;             // in the latest fix (GSA)
  bool operator==(const SatelliteView&) const = default;
};

// The system of a unique PRN and the satellite's number within it, as the
// JSON protocol numbers them (gnssid 0 GPS, 1 SBAS, 2 Galileo, 3 BeiDou,
// 5 QZSS, 6 GLONASS); nullopt for a PRN of no system.
struct GnssSatelliteId {
  int gnssid = 0;
  int svid = 0;
};
std::optional<GnssSatelliteId> SatelliteIdOf(int prn);

struct SkyReport {
  std::optional<double> pdop, hdop, vdop;
  std::vector<SatelliteView> satellites;  // in the order the receiver listed them
  int used_count = 0;                     // satellites of the list in use
  bool operator==(const SkyReport&) const = default;
};

// What one cycle produced: its position report, the sky when it differs
// from the one reported before, and the cycle's GST.
struct CycleReport {
  PositionReport position;
  std::optional<SkyReport> sky;
  std::optional<NoiseReport> noise;
};

class FixModel {
 public:
  FixModel() = default;
  FixModel(const FixModel&) = delete;
  FixModel& operator=(const FixModel&) = delete;

  // Reads one sentence, "$" through its CR (the CR and a checksum may be
  // missing), and returns the cycles it completed, oldest first: none
  // usually, one at the end of a cycle, two when a late-reported cycle and
  // the new one both end here.
  std::vector<CycleReport> ReadSentence(std::string_view sentence);

  // The latest reports, for a poll; nullopt before the first.
  const std::optional<PositionReport>& latest_position() const { return latest_position_; }
  const std::optional<SkyReport>& latest_sky() const { return latest_sky_; }

 private:
  void StartCycle(int64_t time_ms);
  CycleReport CloseCycle();
  PositionReport MakePosition();
  SkyReport MakeSky() const;
  void ReadFields(std::string_view talker, std::string_view type,
                  const std::vector<std::string_view>& fields);
  void ReadGga(const std::vector<std::string_view>& fields);
  void ReadRmc(const std::vector<std::string_view>& fields);
  void ReadGll(const std::vector<std::string_view>& fields);
  void ReadZda(const std::vector<std::string_view>& fields);
  void ReadGsa(std::string_view talker, const std::vector<std::string_view>& fields);
  void ReadGsv(std::string_view talker, const std::vector<std::string_view>& fields);
  void ReadGst(const std::vector<std::string_view>& fields);
  // The ISO time of `time_ms` of the day on the known date; empty without.
  std::string DatedTime(int64_t time_ms);
  void SetClimb(PositionReport& position);
  void SetErrorEstimates(PositionReport& position) const;
  void SetDate(int year, int month, int day, int64_t time_ms);

  // The cycle being collected.
  struct CycleState {
    std::optional<int64_t> time_ms;  // UTC time of day
    bool reported = false;
    bool no_fix = false;  // GGA quality 0, RMC or GLL status V
    bool gga_fix = false;
    bool differential = false;  // GGA quality 2 or RMC mode D
    std::optional<double> lat, lon, alt_msl, geoid_sep, speed, track;
    std::optional<double> gga_hdop;
    std::optional<NoiseReport> noise;
    std::optional<int64_t> noise_time_ms;  // the GST's time of day
    std::string last_timed_type;  // "RMC", ...
  } cycle_;
  std::string end_type_;  // the timed type that ended the cycle before

  // The date: days since 1970-01-01 that go with the time of day `date_ref_ms_`.
  std::optional<int64_t> date_days_;
  int64_t date_ref_ms_ = 0;

  // GSA: mode and DOPs; age in cycles closed since it was read.
  std::optional<int> gsa_mode_;
  int gsa_age_ = 0;
  std::optional<double> pdop_, hdop_, vdop_;
  std::vector<int> used_prns_;
  bool gsa_in_cycle_ = false;  // a later GSA of the same cycle adds to used_prns_

  // The last 3D fix with an altitude, for the climb: time of day, metres.
  std::optional<std::pair<int64_t, double>> last_altitude_;

  // GSV: one table per talker and signal, in the order first seen.
  struct SatelliteTable {
    std::string key;  // talker and signal id
    std::vector<SatelliteView> complete;
    std::vector<SatelliteView> pending;
    int next_message = 0;  // 0: waiting for message 1
  };
  std::vector<SatelliteTable> tables_;
  bool sky_changed_ = false;

  std::optional<PositionReport> latest_position_;
  std::optional<SkyReport> latest_sky_;
};

// A simulated position as the JSON service reports it: mode 2, `time_ms`
// (UTC, milliseconds since 1970) as its time, the longitude, latitude and
// speed of `fix`.
PositionReport SimulatedPosition(const SimulatedFix& fix, int64_t time_ms);

// "2011-02-21T10:21:28.000Z" for milliseconds since 1970-01-01 UTC.
std::string IsoUtcTime(int64_t time_ms);

}  // namespace relay
