#include "relay/core/nmea_decoder.h"

#include <optional>

#include "common/core/number_text.h"
#include "common/core/split_fields.h"
#include "relay/core/nmea_sentence.h"

namespace relay {
namespace {

const common::DelimiterSet& CommaOnly() {
  static const common::DelimiterSet set = common::MakeDelimiterSet(",");
  return set;
}

}  // namespace

NmeaDecoder::NmeaDecoder(char decimal_separator, LocalClock clock)
    : decimal_separator_(decimal_separator),
      clock_(std::move(clock)),
      last_fix_time_(clock_() - 3.0) {}

void NmeaDecoder::DispatchSentence(std::string_view sentence) {
  if (raw_mode_) {
    if (new_gps_sentence_handler_) new_gps_sentence_handler_(std::string(sentence));
    return;
  }
  // A damaged sentence is dropped as if another talker had sent it: it
  // changes no value and does not count as a sign of life.
  if (!IsGpsTalker(sentence)) return;
  if (HasChecksumMismatch(sentence)) {
    ++rejected_sentences_;
    return;
  }
  DecodeSentence(sentence);
}

void NmeaDecoder::EndOfBatch() {
  if (!raw_mode_ && new_gps_data_handler_) new_gps_data_handler_();
}

void NmeaDecoder::DecodeSentence(std::string_view sentence) {
  const std::string_view type = SentenceType(sentence);
  const bool both = sentences_ == SentenceSelection::kBoth;
  const bool gga = type == "GGA" && (both || sentences_ == SentenceSelection::kGga);
  const bool rmc = type == "RMC" && (both || sentences_ == SentenceSelection::kRmc);
  if (gga || rmc) {
    if (!FieldsAreWellFormed(sentence)) {
      ++rejected_sentences_;
      return;
    }
    // Every comma ends a field and empty fields keep their place. The
    // checksum and the CR are left out, so that a short sentence's last
    // field, when it is one that is read, holds only itself.
    common::SplitFields(FieldsText(sentence), sentence_fields_, /*merge=*/false, CommaOnly());
    if (gga) DecodeGga();
    if (rmc) DecodeRmc();
  }
  if (fix_valid_) last_fix_time_ = clock_();
}

void NmeaDecoder::ClearPosition() {
  latitude_.clear();
  latitude_hemisphere_.clear();
  longitude_.clear();
  longitude_hemisphere_.clear();
}

void NmeaDecoder::DecodeGga() {
  const auto& f = sentence_fields_;
  utc_time_ = f[1];
  satellites_ = common::ParseInt32Or(f[7], 0);
  std::optional<std::string> lat = NmeaToDegrees(f[2], decimal_separator_);
  std::optional<std::string> lon = NmeaToDegrees(f[4], decimal_separator_);
  if (!lat || !lon) {
    // No fix: receivers leave the position fields empty.
    ClearPosition();
    fix_valid_ = false;
    return;
  }
  latitude_ = *lat;
  latitude_hemisphere_ = f[3];
  longitude_ = *lon;
  longitude_hemisphere_ = f[5];
  fix_valid_ = f[6] != "0";  // an empty fix quality counts as a fix
}

void NmeaDecoder::DecodeRmc() {
  const auto& f = sentence_fields_;
  utc_time_ = f[1];
  std::optional<std::string> lat = NmeaToDegrees(f[3], decimal_separator_);
  std::optional<std::string> lon = NmeaToDegrees(f[5], decimal_separator_);
  std::optional<std::string> speed = KnotsToKmh(f[7], decimal_separator_);
  if (!lat || !lon || !speed) {
    ClearPosition();
    fix_valid_ = false;
    speed_kmh_ = "-1";
    return;
  }
  fix_valid_ = f[2] == "A";
  latitude_ = *lat;
  latitude_hemisphere_ = f[4];
  longitude_ = *lon;
  longitude_hemisphere_ = f[6];
  speed_kmh_ = *speed;
}

}  // namespace relay
