#pragma once
// DebugLog: the relay's debug log. Appends time-stamped, column-aligned
// entries to "debug.log" and moves the file aside once it has grown past
// MaxFileSize, so a long run leaves debug00.log, debug01.log, ... instead of
// one huge file.
//
// Rotated files: the lower the number, the older the file; the newest
// rotation always has the highest number. With MaxRotatedFiles n above 0
// (10 unless told otherwise) at most n are kept, debug00.log up to
// debug{n-1}.log: when a new one is begun and n are there already, the
// oldest (debug00.log) is removed and the others move down one number, so
// the log just rotated becomes debug{n-1}.log. Rotations numbered n and
// above (left by an earlier run with a larger bound) count as the newest
// ones and take part in the same move. With n = 0 every rotation is kept
// under the first free number from 00 on and none is ever deleted.
//
// Entry layout, every line ended by CR LF (category cut or padded to 20,
// action to 10; further non-empty text lines indented by 46 spaces):
//   20261216093000|Connection          |Accept    |from 127.0.0.1:50312
//   20261216093001|SendData            |Sending   |first line
//                                                 |second line
//
// The file is opened and closed for every line, so others may read, move or
// delete it at any time; a deleted log is created again by the next entry.
// A log that cannot be opened (missing folder, no permission, a FIFO or a
// folder in its place) loses the entry silently; an error while creating,
// writing or closing the file is returned to the caller. Not thread-safe:
// one thread logs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/core/status.h"
#include "relay/core/local_time.h"

namespace relay {

// `text` cut to `width` characters, or filled up to it with spaces after
// it: a column of a log line. A width of 0 or less gives an empty text.
std::string PadText(std::string_view text, int width);

// `text` with every control byte (below 0x20, 0x7F, 0x80 to 0x9F) written
// as "\x" and two lower-case hex digits ("\x1b" for ESC), so that the text
// shown in a terminal runs no escape sequence. Other bytes are kept.
std::string EscapeControlBytes(std::string_view text);

// "yyyymmddhhnnss" of a local time.
std::string TimestampText(LocalDays time);

// The size of whatever is found under `path` (a folder too), at most
// INT32_MAX; nullopt when nothing is there.
std::optional<int32_t> FileSize(const std::string& path);

// Appends `text` and CR LF to the file at `path`, creating the file when it
// does not exist. An empty text writes nothing at all. When the file cannot
// be opened for another reason (its folder missing, no permission, a folder
// in its place) nothing is written and the result is Ok. Failing to create,
// write or close the file gives an IoError naming it.
common::Status AppendLineToFile(const std::string& path, std::string_view text);

class DebugLog {
 public:
  static constexpr int32_t kDefaultMaxFileSize = 1048576;
  static constexpr int kDefaultMaxRotatedFiles = 10;
  static constexpr int kTextColumn = 46;  // the third "|" stands here

  // Level 0, MaxFileSize 1 MiB, LogDirectory "./". `clock` gives the time
  // of each entry.
  explicit DebugLog(LocalClock clock = LocalNowDays);

  // Debug writes only above 2.
  void SetLevel(uint8_t level) { level_ = level; }
  // Whether Debug writes at the current level.
  bool Writes() const { return level_ > 2; }
  // The size past which the next entry rotates the file first.
  void SetMaxFileSize(int32_t bytes) { max_file_size_ = bytes; }
  // How many rotated files are kept; 0 keeps every one. A negative value
  // counts as 0.
  int max_rotated_files() const { return max_rotated_files_; }
  void SetMaxRotatedFiles(int count) { max_rotated_files_ = count < 0 ? 0 : count; }

  const std::string& log_directory() const { return log_directory_; }
  const std::string& debug_log_path() const { return debug_log_path_; }

  // Stores `directory` with a trailing "/" and creates it, with any missing
  // parents, when it does not exist (a failure to create it only means the
  // entries will be lost).
  void SetLogDirectory(std::string directory);

  // Writes one entry to the file at `path`: CR and LF in the category or
  // the action become blanks, so the columns stay on one line; the text is
  // cut into lines at CR LF, lone CR and lone LF; a line break at its very
  // end adds no line, and empty further lines are dropped. Every other
  // control byte, in the columns too, is written as EscapeControlBytes
  // writes it (receiver bytes and peer texts reach the log). Then, when the
  // file is larger than MaxFileSize, it is renamed to "<base>NN<ext>"
  // beside it (NN at least two digits) as the class comment tells; a
  // failed rename is tried again after the next entry.
  common::Status AppendEntry(std::string_view category, std::string_view action,
                             const std::string& path, std::string_view text);
  // AppendEntry to debug_log_path().
  common::Status WriteDebug(std::string_view category, std::string_view action,
                            std::string_view text);
  // WriteDebug when Level is above 2; otherwise Ok and nothing written.
  common::Status Debug(std::string_view category, std::string_view action, std::string_view text);

 private:
  void RotateWhenTooLarge(const std::string& path) const;
  void RotateKeepingTheNewest(const std::string& path) const;

  LocalClock clock_;
  uint8_t level_ = 0;
  int32_t max_file_size_ = kDefaultMaxFileSize;
  int max_rotated_files_ = kDefaultMaxRotatedFiles;
  std::string log_directory_ = "./";
  std::string debug_log_path_ = "./debug.log";
};

}  // namespace relay
