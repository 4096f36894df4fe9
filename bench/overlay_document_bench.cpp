// Load and save of an overlay document of 1,000,000 symbols, against copying
// the same file with cp, and the peak memory of the load and save.
//
//   overlay_document_bench [SYMBOLS]

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/child_process.h"
#include "common/core/ini_document.h"

namespace {

void WriteOverlay(const std::string& path, int symbols) {
  std::ofstream out(path, std::ios::binary);
  std::string text;
  for (int i = 1; i <= symbols; ++i) {
    text += "[Symbol " + std::to_string(i) + "]\r\nTyp=6\r\nWidth=14\r\nHeight=14\r\nCol=1\r\n"
            "Art=1\r\nZoom=1\r\nSize=101\r\nArea=2\r\nXKoord=10.05595569\r\nYKoord=53.58673053\r\n\r\n";
    if (text.size() > (1 << 20)) {
      out << text;
      text.clear();
    }
  }
  out << text << "[Overlay]\r\nSymbols=" << symbols << "\r\n\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load-save") {
    // The child: one load and one save of the file, as a run would do.
    common::IniDocument document;
    if (!document.Load(argv[2]).ok()) return 1;
    document.EraseSection("Overlay");
    document.WriteInteger("Overlay", "Symbols", static_cast<int64_t>(document.SectionCount()));
    return document.Save().ok() ? 0 : 1;
  }
  int symbols = argc > 1 ? std::atoi(argv[1]) : 1000000;
  std::string folder = bench::MakeScratchFolder("overlay-bench");
  std::string path = folder + "/big.ovl";
  WriteOverlay(path, symbols);
  double size_mb = std::filesystem::file_size(path) / 1e6;

  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  bench::ChildRun copy = bench::RunChild({"/bin/cp", path, folder + "/copy.ovl"}, folder);
  bench::ChildRun load_save = bench::RunChild({self, "--load-save", path}, folder);

  std::printf("overlay document: %d symbols, %.1f MB\n", symbols, size_mb);
  std::printf("  cp                 %7.3f s\n", copy.seconds);
  std::printf("  load + save        %7.3f s   (%.2f x cp, target <= 4)\n", load_save.seconds,
              load_save.seconds / copy.seconds);
  std::printf("  peak memory        %7.1f MB  (%.2f x file, target <= 2)%s\n",
              load_save.peak_rss_kib / 1024.0, load_save.peak_rss_kib * 1024.0 / 1e6 / size_mb,
              load_save.exit_code == 0 ? "" : "  [FAILED RUN]");
  std::filesystem::remove_all(folder);
  return 0;
}
