// Load and save of an overlay document of 1,000,000 symbols, against a plain
// copy of the same file in user space that saves it the same way (a
// temporary file, synced, renamed over the target), and the peak memory of
// the load and save. cp is shown too: the kernel copies without reading the
// file into the program at all, which no parser can approach.
//
//   overlay_document_bench [SYMBOLS]

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/measured_run.h"
#include "common/core/ini_document.h"
#include "common/core/testing/temp_folder.h"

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

// Copies `from` over `to` as a save replaces a file: 1 MiB reads and
// writes into a temporary file beside `to`, synced before it is renamed.
bool CopyWithSync(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  std::string temp = to + ".tmp";
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) return false;
  std::string buffer(1 << 20, '\0');
  ssize_t n;
  while ((n = ::read(in, buffer.data(), buffer.size())) > 0)
    if (::write(out, buffer.data(), static_cast<size_t>(n)) != n) return false;
  bool ok = n == 0 && ::fsync(out) == 0;
  ::close(in);
  ok = ::close(out) == 0 && ok;
  return ok && ::rename(temp.c_str(), to.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load-save") {
    // The child: one load and one save of the file, as a run would do.
    common::IniDocument document;
    if (!document.Load(argv[2]).ok()) return 1;
    document.EraseSection("Overlay");
    document.WriteInteger("Overlay", "Symbols", static_cast<int64_t>(document.section_count()));
    return document.Save().ok() ? 0 : 1;
  }
  if (argc == 3 && std::string(argv[1]) == "--load") {
    common::IniDocument document;
    return document.Load(argv[2]).ok() ? 0 : 1;
  }
  if (argc == 4 && std::string(argv[1]) == "--copy-with-sync")
    return CopyWithSync(argv[2], argv[3]) ? 0 : 1;
  int symbols = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const common::testing::TempFolder scratch;
  const std::string folder = scratch.path().string();
  std::string path = folder + "/big.ovl";
  WriteOverlay(path, symbols);
  double size_mb = std::filesystem::file_size(path) / 1e6;

  // Each job runs five times, the three in turn; the median run counts.
  // Both copies replace an existing file, as the save does.
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::string copy_target = folder + "/copy.ovl";
  std::vector<bench::MeasuredRun> cp_runs, copy_runs, load_save_runs;
  for (int i = 0; i < 5; ++i) {
    cp_runs.push_back(bench::MeasureRun({"/bin/cp", path, copy_target}, folder));
    copy_runs.push_back(bench::MeasureRun({self, "--copy-with-sync", path, copy_target}, folder));
    load_save_runs.push_back(bench::MeasureRun({self, "--load-save", path}, folder));
  }
  bench::MeasuredRun copy = bench::MedianRun(cp_runs);
  bench::MeasuredRun copy_with_sync = bench::MedianRun(copy_runs);
  bench::MeasuredRun load_save = bench::MedianRun(load_save_runs);

  std::printf("overlay document: %d symbols, %.1f MB (median of 5 runs)\n", symbols, size_mb);
  std::printf("  cp                 %7.3f s   (in the kernel, for comparison)\n", copy.seconds);
  std::printf("  copy with sync     %7.3f s   (user space, synced, renamed)%s\n",
              copy_with_sync.seconds, copy_with_sync.exit_code == 0 ? "" : "  [FAILED RUN]");
  std::printf("  load + save        %7.3f s   (%.2f x copy with sync, target <= 4)\n",
              load_save.seconds, load_save.seconds / copy_with_sync.seconds);
  std::printf("  peak memory        %7.1f MB  (%.2f x file, target <= 2)%s\n",
              load_save.peak_rss_kib / 1024.0, load_save.peak_rss_kib * 1024.0 / 1e6 / size_mb,
              load_save.exit_code == 0 ? "" : "  [FAILED RUN]");

  // A file without a single line end (a crash can leave one full of NULs)
  // must load in time linear in its size, as a tidy file does.
  std::string one_line = folder + "/one-line.ovl";
  std::ofstream(one_line, std::ios::binary).close();
  for (int megabytes : {32, 128}) {
    std::filesystem::resize_file(one_line, static_cast<uintmax_t>(megabytes) << 20);
    bench::MeasuredRun load = bench::MeasureRun({self, "--load", one_line}, folder);
    std::printf("  load of %3d MiB of NULs, no line end  %6.3f s%s\n", megabytes, load.seconds,
                load.exit_code == 0 ? "" : "  [FAILED RUN]");
  }
  return 0;
}
