#pragma once
// The units and the text of the figures the benches print: durations in
// ms or s, memory in MB from KiB, a target "met" or "MISSED", and printf
// into a string.

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
inline double Mb(long kib) { return kib / 1024.0; }
inline const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

}  // namespace bench
