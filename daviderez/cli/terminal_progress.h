#pragma once
// Shows a run's status text on standard error while it changes, when
// standard error is a terminal; otherwise shows nothing.

#include <chrono>
#include <string>
#include <string_view>

namespace daviderez::cli {

class TerminalProgress {
 public:
  TerminalProgress();
  ~TerminalProgress();
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  // Rewrites the line with `text`, at most every 50 ms.
  void Show(std::string_view text);
  // Ends the line, if anything was shown.
  void Finish();

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace daviderez::cli
