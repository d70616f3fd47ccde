#pragma once
// Shared by the fuzz targets: quiet logs (an error per bad input would
// drown the fuzzer) and a check that stops the run like a crash.

#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"

namespace kelvorn::fuzz {

inline void QuietLogs() {
  static const bool once = [] {
    engine::SetLogSink([](const engine::LogEntry&) {});
    return true;
  }();
  (void)once;
}

// A property every input must keep; a broken one is a finding.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: property broken: %s\n", what);
  std::abort();
}

}  // namespace kelvorn::fuzz
