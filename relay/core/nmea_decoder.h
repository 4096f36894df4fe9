#pragma once
// Turns the sentences of a GPS receiver into its current position values, or,
// in raw mode, passes every sentence on unchanged.
//
// Decoded are GGA and RMC sentences of the "GP" talker and of the combined
// "GN" talker, as `Sentences` selects them; every other talker is dropped.
// A sentence whose checksum does not match, and a GGA or RMC whose fields
// are not of the forms NMEA gives them (FieldsAreWellFormed in
// nmea_sentence.h: a hemisphere "120002", a 200-digit number, latitude
// minutes of 60), is rejected: it changes no value, does not count as a
// sign of life, and is counted in rejected_sentences(). Example of each
// kind, with the fields that are read (numbered from 0, the address):
//
//   $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//          1 time 2 lat    3 4 lon     5 6 fix quality, 7 satellites in use
//   $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//          1 time 2 status A/V 3 lat 4 5 lon 6   7 speed in knots
//
// Not thread-safe: one thread feeds it and reads its values.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "relay/core/local_time.h"
#include "relay/core/nmea_framer.h"
#include "relay/core/receiver_settings.h"

namespace relay {

class NmeaDecoder : public SentenceSink {
 public:
  using NewGpsDataHandler = std::function<void()>;
  using NewGpsSentenceHandler = std::function<void(const std::string& sentence)>;

  // `decimal_separator` is written into latitude() and longitude() and is the point with
  // which number fields are read. `clock` gives the time last_fix_time() takes;
  // it is read once here (last_fix_time() starts 3 days before creation) and
  // once for every GPS-talker sentence decoded while fix_valid() is true.
  NmeaDecoder(char decimal_separator, LocalClock clock);

  NmeaDecoder(const NmeaDecoder&) = delete;
  NmeaDecoder& operator=(const NmeaDecoder&) = delete;

  // Settings, read for every sentence.
  bool raw_mode() const { return raw_mode_; }
  void SetRawMode(bool raw_mode) { raw_mode_ = raw_mode; }
  SentenceSelection sentences() const { return sentences_; }
  void SetSentences(SentenceSelection sentences) { sentences_ = sentences; }

  // Handlers, called synchronously; an empty handler is not called.
  // The data handler runs after every batch in decoded mode; the sentence
  // handler gets every sentence, CR included, in raw mode.
  void SetNewGpsDataHandler(NewGpsDataHandler handler) {
    new_gps_data_handler_ = std::move(handler);
  }
  void SetNewGpsSentenceHandler(NewGpsSentenceHandler handler) {
    new_gps_sentence_handler_ = std::move(handler);
  }

  // SentenceSink. `sentence` runs from "$" through its CR.
  void DispatchSentence(std::string_view sentence) override;
  void EndOfBatch() override;

  // Decodes a GGA or RMC sentence into the values when sentences() selects
  // its type; any other sentence changes no value. Either way last_fix_time()
  // moves to now when fix_valid() is true afterwards, unless the selected
  // sentence was rejected for its fields. Does not look at the talker.
  void DecodeSentence(std::string_view sentence);

  // The values. latitude() and longitude() are unsigned decimal degrees with five
  // decimals; the hemispheres the letters as received; utc_time() the UTC time
  // field as received; speed_kmh() whole km/h, "-1" until an RMC sentence has
  // been decoded and after an RMC sentence that failed.
  const std::string& utc_time() const { return utc_time_; }
  const std::string& latitude() const { return latitude_; }
  const std::string& latitude_hemisphere() const { return latitude_hemisphere_; }
  const std::string& longitude() const { return longitude_; }
  const std::string& longitude_hemisphere() const { return longitude_hemisphere_; }
  bool fix_valid() const { return fix_valid_; }
  const std::string& speed_kmh() const { return speed_kmh_; }
  int32_t satellites() const { return satellites_; }
  LocalDays last_fix_time() const { return last_fix_time_; }

  char decimal_separator() const { return decimal_separator_; }
  // GPS-talker sentences rejected (checksum or fields) since creation.
  uint64_t rejected_sentences() const { return rejected_sentences_; }

 private:
  static constexpr size_t kSentenceFieldCount = 16;

  void DecodeGga();
  void DecodeRmc();
  void ClearPosition();

  const char decimal_separator_;
  LocalClock clock_;
  bool raw_mode_ = false;
  SentenceSelection sentences_ = SentenceSelection::kGga;
  NewGpsDataHandler new_gps_data_handler_;
  NewGpsSentenceHandler new_gps_sentence_handler_;

  std::array<std::string, kSentenceFieldCount> sentence_fields_;

  std::string utc_time_ = "000000";
  std::string latitude_;
  std::string latitude_hemisphere_;
  std::string longitude_;
  std::string longitude_hemisphere_;
  bool fix_valid_ = false;
  std::string speed_kmh_ = "-1";
  int32_t satellites_ = 0;
  LocalDays last_fix_time_;
  uint64_t rejected_sentences_ = 0;
};

}  // namespace relay
