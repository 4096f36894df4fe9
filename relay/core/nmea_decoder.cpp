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
      p_last_rec_time_(clock_() - 3.0) {}

void NmeaDecoder::DispatchSentence(std::string_view sentence) {
  if (raw_mode_) {
    if (on_new_gps_sentence_) on_new_gps_sentence_(std::string(sentence));
    return;
  }
  // A damaged sentence is dropped as if another talker had sent it: it
  // changes no value and does not count as a sign of life.
  if (!IsGpsTalker(sentence) || HasChecksumMismatch(sentence)) return;
  DecodeSentence(sentence);
}

void NmeaDecoder::EndOfBatch() {
  if (!raw_mode_ && on_new_gps_data_) on_new_gps_data_();
}

void NmeaDecoder::DecodeSentence(std::string_view sentence) {
  const std::string_view type = SentenceType(sentence);
  const bool gga = type == "GGA" && (sentences_ == usGPGGA || sentences_ == usBOTH);
  const bool rmc = type == "RMC" && (sentences_ == usGPRMC || sentences_ == usBOTH);
  if (gga || rmc) {
    // Every comma ends a field and empty fields keep their place; the
    // checksum and the CR stay in the last field.
    common::SplitFields(sentence, sentence_fields_, /*merge=*/false, CommaOnly());
    if (gga) DecodeGga();
    if (rmc) DecodeRmc();
  }
  if (p_valid_) p_last_rec_time_ = clock_();
}

void NmeaDecoder::ClearPosition() {
  p_lat_.clear();
  h_lat_.clear();
  p_lon_.clear();
  h_lon_.clear();
}

void NmeaDecoder::DecodeGga() {
  const auto& f = sentence_fields_;
  p_time_ = f[1];
  num_sats_ = common::ParseInt32Or(f[7], 0);
  std::optional<std::string> lat = NmeaToDegrees(f[2], decimal_separator_);
  std::optional<std::string> lon = NmeaToDegrees(f[4], decimal_separator_);
  if (!lat || !lon) {
    // No fix: receivers leave the position fields empty.
    ClearPosition();
    p_valid_ = false;
    return;
  }
  p_lat_ = *lat;
  h_lat_ = f[3];
  p_lon_ = *lon;
  h_lon_ = f[5];
  p_valid_ = f[6] != "0";  // an empty fix quality counts as a fix
}

void NmeaDecoder::DecodeRmc() {
  const auto& f = sentence_fields_;
  p_time_ = f[1];
  std::optional<std::string> lat = NmeaToDegrees(f[3], decimal_separator_);
  std::optional<std::string> lon = NmeaToDegrees(f[5], decimal_separator_);
  std::optional<std::string> speed = KnotsToKmh(f[7], decimal_separator_);
  if (!lat || !lon || !speed) {
    ClearPosition();
    p_valid_ = false;
    speed_ = "-1";
    return;
  }
  p_valid_ = f[2] == "A";
  p_lat_ = *lat;
  h_lat_ = f[4];
  p_lon_ = *lon;
  h_lon_ = f[6];
  speed_ = *speed;
}

}  // namespace relay
