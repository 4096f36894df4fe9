// Fuzz target: the duplicate-coordinate check of a cell-site list with
// scripted choices, in a scratch folder. Input: byte 0 seeds the choices,
// then the list. Properties: the run succeeds on every INI text and refuses
// anything else; it asks about exactly the conflicts the listing gives, in
// that order, whatever is chosen; a list it saved loads again as INI text,
// and a list it did not save is byte for byte as it was.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/core/ini_document.h"
#include "common/core/testing/fuzz_check.h"
#include "common/core/testing/fuzz_folder.h"
#include "daviderez/core/duplicate_check.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::filesystem::path list = common::testing::EmptyFuzzFolder("check") / "list.log";
  const std::string original(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::ofstream(list, std::ios::binary) << original;

  unsigned choice_seed = data[0];
  daviderez::DuplicateCheckCallbacks callbacks;
  std::vector<daviderez::DuplicateConflict> asked;
  callbacks.decide = [&](const daviderez::DuplicateConflict& conflict) {
    asked.push_back(conflict);
    choice_seed = choice_seed * 1103515245u + 12345u;
    return static_cast<daviderez::DuplicateChoice>((choice_seed >> 8) % 5);
  };
  common::IniDocument input;
  FUZZ_CHECK(input.Load(list.string()).ok());
  const common::StatusOr<std::vector<daviderez::DuplicateConflict>> listed =
      daviderez::ListDuplicateConflicts(list.string());
  const daviderez::DuplicateCheckResult result =
      daviderez::RunDuplicateCheck(list.string(), callbacks);
  FUZZ_CHECK(result.status.ok() == input.not_ini_reason().empty());
  FUZZ_CHECK(listed.ok() == input.not_ini_reason().empty());
  FUZZ_CHECK(result.conflicts == static_cast<int>(asked.size()));
  if (listed.ok()) FUZZ_CHECK(asked == *listed);
  if (!result.saved) {
    FUZZ_CHECK(ReadFile(list) == original);
    return 0;
  }
  common::IniDocument saved;
  FUZZ_CHECK(saved.Load(list.string()).ok());
  // A list whose every site was deleted keeps what stood before its first
  // section; when that holds a line other than a comment, the list left
  // reads as text without a section. Any other saved list is INI text.
  FUZZ_CHECK(saved.not_ini_reason().empty() || saved.SectionNames().empty());
  FUZZ_CHECK(daviderez::ListDuplicateConflicts(list.string()).ok() ==
             saved.not_ini_reason().empty());
  return 0;
}
