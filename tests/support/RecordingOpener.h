#pragma once
// A stand-in for the desktop's opener program: a script that writes how many
// arguments it got and each one in brackets, then "done", into a report file.
// Tests of what reaches the opener read that report.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace kelvorn::testing {

inline std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the opener script at `opener`, reporting into `report`.
inline void WriteRecordingOpener(const std::filesystem::path& opener, const std::filesystem::path& report) {
  std::ofstream(opener) << "#!/bin/sh\n"
                        << "{ echo \"$#\"; for a in \"$@\"; do echo \"[$a]\"; done; echo done; } > '" << report.string()
                        << "'\n";
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
}

// The opener runs on its own, so a loaded machine may take a while; the limit
// only stops a hung test.
inline bool WaitForReport(const std::filesystem::path& report) {
  for (int i = 0; i < 3000; ++i) {
    if (std::filesystem::exists(report) && ReadAll(report).find("done") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace kelvorn::testing
