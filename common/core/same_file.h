#pragma once
// Whether two paths name one file, as far as can be told before writing:
// one file reached through two paths or a symbolic link, or, when the file
// does not exist yet, the same path once "." and ".." and links are
// resolved. False when either cannot be looked at.

#include <filesystem>
#include <string>
#include <system_error>

namespace common {

inline bool SameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code error_a, error_b;
  if (fs::equivalent(a, b, error_a)) return true;
  fs::path canonical_a = fs::weakly_canonical(a, error_a);
  fs::path canonical_b = fs::weakly_canonical(b, error_b);
  return !error_a && !error_b && canonical_a == canonical_b;
}

}  // namespace common
