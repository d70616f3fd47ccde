#pragma once
// What the browser build's tests cannot do: start programs, fork, lock
// files between processes, act as another user. A test of those skips there
// with its reason, printed and counted by ctest as skipped.

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>

#ifdef __EMSCRIPTEN__
#define KELVORN_SKIP_IN_BROWSER_BUILD(reason) GTEST_SKIP() << "not in the browser build: " << reason
#else
#define KELVORN_SKIP_IN_BROWSER_BUILD(reason) static_cast<void>(0)
#endif

namespace kelvorn::test {

// A name part unique to this test process, for scratch folders of tests that
// run side by side: the process id, except in the browser build, where every
// process has the same one.
inline std::string ProcessTag() {
#ifdef __EMSCRIPTEN__
  static const std::string tag = "w" + std::to_string(std::random_device{}());
  return tag;
#else
  return std::to_string(::getpid());
#endif
}

}  // namespace kelvorn::test
