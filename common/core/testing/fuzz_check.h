#pragma once
// A property check inside a fuzz target: when `condition` is false the
// input is a finding, so the target stops with a message and abort(), which
// both libFuzzer and the replay in the normal test run report as a failure.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                        \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__,    \
                   #condition);                                                      \
      std::abort();                                                                  \
    }                                                                                \
  } while (false)
