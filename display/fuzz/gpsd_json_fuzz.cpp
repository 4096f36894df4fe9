// Fuzz target: what the viewer makes of the lines of a gpsd JSON server.
// Input: lines separated by LF, each read in turn by one GpsdJsonReader.
// Properties: the record's code is 0, 200 or 501; no field holds a blank, a
// CR or an LF (the record stays six fields in the relay's line form); the
// satellites are a whole number or empty; every field is short enough for
// its label; and the window's texts can be made from it in both formats.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/number_text.h"
#include "common/core/testing/fuzz_check.h"
#include "display/core/gpsd_json_reader.h"
#include "display/core/parse_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  display::GpsdJsonReader reader;
  while (!bytes.empty()) {
    const size_t end = std::min(bytes.find('\n'), bytes.size());
    reader.ReadLine(bytes.substr(0, end));
    bytes.remove_prefix(std::min(end + 1, bytes.size()));

    const relay_link::Record& record = reader.record();
    FUZZ_CHECK(record.code == 0 || record.code == relay_link::kFixCode ||
               record.code == relay_link::kNoFixCode);
    for (const std::string* field : {&record.utc_time, &record.longitude, &record.latitude,
                                     &record.speed_kmh, &record.satellites}) {
      FUZZ_CHECK(field->find_first_of(" \r\n") == std::string::npos);
      FUZZ_CHECK(field->size() <= 12);
    }
    FUZZ_CHECK(record.satellites.empty() || common::ParseInt32(record.satellites).has_value());
    FUZZ_CHECK(relay_link::ReadRecordLine(relay_link::RecordLine(record)) == record);
    display::RecordTexts(record, true, ',');
    display::RecordTexts(record, false, '.');
  }
  return 0;
}
