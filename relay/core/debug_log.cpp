#include "relay/core/debug_log.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/core/write_all.h"

namespace relay {
namespace {

// The lines of `text`, cut at CR LF, lone CR and lone LF; a break at the
// very end adds no line.
std::vector<std::string_view> TextLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// Opens `path` for appending: the descriptor; nullopt when the entry is to
// be lost silently; an error when creating the file failed. Without
// waiting: a FIFO in the log's place would block the open until a reader
// came; only regular files and devices are written to.
common::StatusOr<std::optional<int>> OpenForAppend(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))) {
      ::close(fd);
      return std::optional<int>();
    }
    return std::optional(fd);
  }
  if (errno != ENOENT) return std::optional<int>();
  // ENOENT also stands for a missing folder, which loses the entry silently.
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) return std::optional<int>();
  fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    return common::Status::FileError("Cannot create file", path, common::ErrnoText(errno));
  }
  return std::optional(fd);
}

// A column of the first line: CR and LF would end the line early, so they
// become blanks.
std::string Column(std::string_view text, int width) {
  std::string column(text);
  for (char& c : column) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return PadText(EscapeControlBytes(column), width);
}

// Renames `from` to `to` unless `to` exists, even one that appears
// meanwhile (errno EEXIST then). File systems without an atomic
// no-replace rename (NFS, many FUSE mounts) get a hard link and an unlink,
// which never replace a file either.
bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// The parts of a rotated log's name: "<directory>/<base>NN<ext>".
struct RotatedName {
  std::string directory, base, extension;

  explicit RotatedName(const std::string& log_path) {
    const std::filesystem::path log(log_path);
    directory = log.parent_path().string();
    base = log.stem().string();
    extension = log.extension().string();
  }

  std::string Path(int number) const {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    return (directory.empty() ? "" : directory + "/") + base + digits + extension;
  }

  // The number in `file_name` when it is exactly Path(number)'s name.
  std::optional<int> NumberOf(const std::string& file_name) const {
    if (file_name.size() < base.size() + extension.size() + 2 || !file_name.starts_with(base) ||
        !file_name.ends_with(extension)) {
      return std::nullopt;
    }
    const std::string digits =
        file_name.substr(base.size(), file_name.size() - base.size() - extension.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos ||
        (digits.size() > 2 && digits[0] == '0')) {
      return std::nullopt;
    }
    return std::stoi(digits);
  }

  // The numbers of the rotated files there now, lowest (oldest) first.
  std::vector<int> Existing() const {
    std::vector<int> numbers;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(directory.empty() ? "." : directory, ec)) {
      if (std::optional<int> number = NumberOf(entry.path().filename().string())) {
        numbers.push_back(*number);
      }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }
};

}  // namespace

std::string PadText(std::string_view text, int width) {
  if (width <= 0) return {};
  std::string column(text.substr(0, static_cast<size_t>(width)));
  column.resize(static_cast<size_t>(width), ' ');
  return column;
}

std::string EscapeControlBytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || (byte >= 0x7f && byte <= 0x9f)) {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string TimestampText(LocalDays time) {
  const LocalDateTime t = SplitLocalDays(time);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::optional<int32_t> FileSize(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(info.st_size);
}

common::Status AppendLineToFile(const std::string& path, std::string_view text) {
  const common::StatusOr<std::optional<int>> opened = OpenForAppend(path);
  if (!opened.ok()) return opened.status();
  if (!*opened) return common::Status::Ok();
  const int fd = **opened;
  common::Status result;
  if (!text.empty()) {
    std::string line(text);
    line += "\r\n";
    if (const common::Status written = common::WriteAllBytes(fd, line); !written.ok())
      result = common::Status::FileError("Cannot write file", path, written.reason());
  }
  if (::close(fd) != 0 && result.ok()) {
    result = common::Status::FileError("Cannot write file", path, common::ErrnoText(errno));
  }
  return result;
}

DebugLog::DebugLog(LocalClock clock) : clock_(std::move(clock)) {}

void DebugLog::SetLogDirectory(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  log_directory_ = std::move(directory);
  debug_log_path_ = log_directory_ + "debug.log";
}

common::Status DebugLog::AppendEntry(std::string_view category, std::string_view action,
                                     const std::string& path, std::string_view text) {
  const std::vector<std::string_view> lines = TextLines(text);
  std::string first =
      TimestampText(clock_()) + "|" + Column(category, 20) + "|" + Column(action, 10) + "|";
  if (!lines.empty()) first += EscapeControlBytes(lines.front());
  common::Status status = AppendLineToFile(path, first);
  for (size_t i = 1; status.ok() && i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    status = AppendLineToFile(path,
                              std::string(kTextColumn, ' ') + "|" + EscapeControlBytes(lines[i]));
  }
  RotateWhenTooLarge(path);
  return status;
}

void DebugLog::RotateWhenTooLarge(const std::string& path) const {
  if (const std::optional<int32_t> size = FileSize(path); !size || *size <= max_file_size_) return;
  if (max_rotated_files_ > 0) {
    RotateKeepingTheNewest(path);
    return;
  }
  const RotatedName name(path);
  for (int k = 0; k < 100000; ++k) {
    if (MoveWithoutReplacing(path, name.Path(k))) return;
    if (errno != EEXIST) return;  // tried again after the next entry
  }
}

// Keeps the newest MaxRotatedFiles - 1 rotations, renumbered from 00 in
// their order, and moves the log behind them. Renaming from the lowest
// number up never meets a file that is still to be kept: every kept file
// moves to a number no higher than its own.
void DebugLog::RotateKeepingTheNewest(const std::string& path) const {
  const RotatedName name(path);
  std::vector<int> numbers = name.Existing();
  const size_t keep = static_cast<size_t>(max_rotated_files_ - 1);
  const size_t drop = numbers.size() > keep ? numbers.size() - keep : 0;
  std::error_code ec;
  for (size_t i = 0; i < drop; ++i) std::filesystem::remove(name.Path(numbers[i]), ec);
  numbers.erase(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(drop));
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] != static_cast<int>(i)) {
      MoveWithoutReplacing(name.Path(numbers[i]), name.Path(static_cast<int>(i)));
    }
  }
  MoveWithoutReplacing(path, name.Path(static_cast<int>(numbers.size())));
}

common::Status DebugLog::WriteDebug(std::string_view category, std::string_view action,
                                    std::string_view text) {
  return AppendEntry(category, action, debug_log_path_, text);
}

common::Status DebugLog::Debug(std::string_view category, std::string_view action,
                               std::string_view text) {
  if (!Writes()) return {};
  return WriteDebug(category, action, text);
}

}  // namespace relay
