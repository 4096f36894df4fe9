// Fuzz target: a receiver's byte stream, cut into sentences by the framer,
// through the fix model, and every TPV, SKY and POLL the JSON service would
// write of what it reported.
// Input: byte 0 the options (bit 0: put a CR before every LF that lacks
// one, as a capture of tests/data needs; bit 1: the receiver is open, for
// POLL's "active"; bits 2-7: the size of the pieces the stream arrives in,
// 1 + 32 * n), then the stream. A POLL is written after every piece that
// gave a report, and at the end.
// Properties: every object is one valid JSON line in ASCII; a TPV's mode is
// 1 to 3, its time of the form 2011-02-21T10:21:28.000Z, its latitude
// within +-90 and longitude within +-180, both only with a fix, the
// altitudes only with a 3D fix; a SKY counts its satellites in nSat, lists
// each PRN once and has no uSat below zero; a POLL holds the latest TPV and
// SKY or empty arrays.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/core/testing/fuzz_check.h"
#include "relay/core/fix_model.h"
#include "relay/core/gpsd_json.h"
#include "relay/core/nmea_framer.h"
#include "relay/core/receiver_settings.h"
#include "relay/fuzz/json_line_check.h"

namespace {

using nlohmann::json;

constexpr std::string_view kDevice = "/dev/ttyUSB0";
constexpr int64_t kNowMs = 1298283691000;  // 2011-02-21T10:21:31.000Z

void CheckTime(const json& time) {
  FUZZ_CHECK(time.is_string());
  const std::string text = time.get<std::string>();
  constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:dd.dddZ";
  FUZZ_CHECK(text.size() == kForm.size());
  for (size_t i = 0; i < kForm.size(); ++i) {
    FUZZ_CHECK(kForm[i] == 'd' ? text[i] >= '0' && text[i] <= '9' : text[i] == kForm[i]);
  }
}

void CheckTpv(const json& tpv) {
  FUZZ_CHECK(tpv.value("class", "") == "TPV" && tpv.value("device", "") == kDevice);
  FUZZ_CHECK(tpv.contains("mode") && tpv["mode"].is_number_integer());
  const int mode = tpv["mode"].get<int>();
  FUZZ_CHECK(mode >= 1 && mode <= 3);
  if (tpv.contains("time")) CheckTime(tpv["time"]);
  for (const auto& [key, limit] : {std::pair{"lat", 90.0}, std::pair{"lon", 180.0}}) {
    if (!tpv.contains(key)) continue;
    FUZZ_CHECK(mode >= 2);
    FUZZ_CHECK(tpv[key].is_number());
    const double degrees = tpv[key].get<double>();
    FUZZ_CHECK(degrees >= -limit && degrees <= limit);
  }
  for (const char* key : {"altHAE", "altMSL", "geoidSep"}) {
    if (tpv.contains(key)) FUZZ_CHECK(mode == 3 && tpv[key].is_number());
  }
}

void CheckSky(const json& sky) {
  FUZZ_CHECK(sky.value("class", "") == "SKY" && sky.value("device", "") == kDevice);
  FUZZ_CHECK(sky.contains("satellites") && sky["satellites"].is_array());
  const json& satellites = sky["satellites"];
  FUZZ_CHECK(sky.contains("nSat") && sky["nSat"] == satellites.size());
  FUZZ_CHECK(sky.contains("uSat") && sky["uSat"].is_number_integer() && sky["uSat"] >= 0);
  std::set<int> prns;
  for (const json& satellite : satellites) {
    FUZZ_CHECK(satellite.is_object() && satellite.contains("PRN") && satellite["PRN"].is_number_integer());
    const int prn = satellite["PRN"].get<int>();
    FUZZ_CHECK(prn > 0 && prns.insert(prn).second);
    FUZZ_CHECK(satellite.contains("used") && satellite["used"].is_boolean());
  }
}

void CheckPoll(const json& poll, bool active, const relay::FixModel& model) {
  FUZZ_CHECK(poll.value("class", "") == "POLL");
  FUZZ_CHECK(poll.contains("time"));
  CheckTime(poll["time"]);
  FUZZ_CHECK(poll.contains("active") && poll["active"] == (active ? 1 : 0));
  FUZZ_CHECK(poll.contains("tpv") && poll["tpv"].is_array());
  FUZZ_CHECK(poll.contains("sky") && poll["sky"].is_array());
  FUZZ_CHECK(poll["tpv"].size() == (model.latest_position() ? 1u : 0u));
  FUZZ_CHECK(poll["sky"].size() == (model.latest_sky() ? 1u : 0u));
  for (const json& tpv : poll["tpv"]) CheckTpv(tpv);
  for (const json& sky : poll["sky"]) CheckSky(sky);
}

// The JSON service's side of the framer: each sentence into the model,
// each report written as the service writes it.
class JsonWriter : public relay::SentenceSink {
 public:
  explicit JsonWriter(bool active) : active_(active) {}

  void DispatchSentence(std::string_view sentence) override {
    for (const relay::CycleReport& report : model_.ReadSentence(sentence)) {
      CheckTpv(relay::fuzz::CheckJsonLine(relay::PositionObject(report.position, kDevice)));
      if (report.sky) CheckSky(relay::fuzz::CheckJsonLine(relay::SkyObject(*report.sky, kDevice)));
      reported_ = true;
    }
  }

  // What a POLL answers changes only with a report.
  void EndOfBatch() override {
    if (reported_) Poll();
    reported_ = false;
  }

  void Poll() const {
    const std::string poll = relay::PollObject(kNowMs, active_, model_.latest_position(),
                                               model_.latest_sky(), kDevice);
    CheckPoll(relay::fuzz::CheckJsonLine(poll), active_, model_);
  }

 private:
  const bool active_;
  relay::FixModel model_;
  bool reported_ = false;
};

// `bytes` with a CR put in front of every LF that has none.
std::string WithCarriageReturns(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
    out += bytes[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool add_cr = data[0] & 1;
  const bool active = data[0] & 2;
  const size_t piece = 1 + 32 * static_cast<size_t>(data[0] >> 2);
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string stream = add_cr ? WithCarriageReturns(input) : std::string(input);

  JsonWriter writer(active);
  relay::NmeaFramer framer(&writer, relay::kReadBufferSizeInitial);
  for (size_t at = 0; at < stream.size(); at += piece) {
    framer.ProcessInput(std::string_view(stream).substr(at, piece));
  }
  writer.Poll();
  return 0;
}
