#pragma once
// Sends what the process writes to standard error (descriptor 2) into a
// temporary file while the object lives, so a test can tell whether code
// printed anything there. Not thread-safe; one capture at a time.

#include <cstdio>
#include <unistd.h>

#include <string>

namespace common::testing {

class StandardErrorCapture {
 public:
  StandardErrorCapture() : file_(std::tmpfile()) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StandardErrorCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::fclose(file_);
  }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

  // Everything written to standard error since the capture began.
  std::string Text() const {
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (ssize_t n; (n = ::pread(::fileno(file_), buffer, sizeof buffer, offset)) > 0; offset += n) {
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }

 private:
  std::FILE* file_;
  int saved_ = -1;
};

}  // namespace common::testing
