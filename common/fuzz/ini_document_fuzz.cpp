// Fuzz target: INI documents. Properties: a file that loads saves as its
// tidy form, worked out line by line, which loads to the same sections and
// saves to the same bytes again; lookups with any section and key read
// within the document.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/core/ini_document.h"
#include "common/core/testing/fuzz_check.h"
#include "common/core/testing/fuzz_folder.h"
#include "common/core/testing/ini_lookups.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string folder = common::testing::EmptyFuzzFolder("ini").string();
  const std::string path = folder + "/input.ini";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(path, std::ios::binary) << bytes;

  common::IniDocument document;
  FUZZ_CHECK(document.Load(path).ok());
  const std::vector<std::string> names = document.SectionNames();
  FUZZ_CHECK(names.size() == document.section_count());

  // Lookups with names and keys taken from the input itself.
  const std::string_view probe = bytes.substr(0, std::min<size_t>(bytes.size(), 16));
  for (const std::string& name : {names.empty() ? std::string() : names.back(), std::string(probe)}) {
    (void)document.HasSection(name);
    (void)document.ReadString(name, probe, "fallback");
    (void)document.ReadInteger(name, probe, -1);
  }
  if (!document.not_ini_reason().empty()) return 0;  // never written

  FUZZ_CHECK(document.Save().ok());
  const std::string saved = ReadFile(path);
  FUZZ_CHECK(saved == bytes);
  const std::vector<common::testing::SeenSection> seen = common::testing::SectionsSeenIn(bytes);
  FUZZ_CHECK(seen.size() == names.size());
  for (size_t i = 0; i < seen.size(); ++i) FUZZ_CHECK(seen[i].name == names[i]);
  common::IniDocument again;
  FUZZ_CHECK(again.Load(path).ok());
  FUZZ_CHECK(again.SectionNames() == names);
  FUZZ_CHECK(again.Save().ok());
  FUZZ_CHECK(ReadFile(path) == saved);
  return 0;
}
