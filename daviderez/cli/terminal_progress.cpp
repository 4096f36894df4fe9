/*
 * Rewrites one status line in place on standard error; Finish clears the shown flag, so the
 * destructor adds no second newline after an explicit call.
 */
#include "daviderez/cli/terminal_progress.h"

#include <unistd.h>

#include <cstdio>

namespace daviderez::cli {

TerminalProgress::TerminalProgress() : enabled_(::isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() { Finish(); }

void TerminalProgress::Show(std::string_view text) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < std::chrono::milliseconds(50)) return;
  last_ = now;
  shown_ = true;
  // The erase after the text removes the tail of a longer one shown before.
  std::fprintf(stderr, "\r%.*s\033[K", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

void TerminalProgress::Finish() {
  if (!shown_) return;
  std::fputc('\n', stderr);
  shown_ = false;
}

}  // namespace daviderez::cli
