// The progress file as found on disk: opening and loading it either works or
// throws PrefsFileError, and a file refused as not ours or damaged is left
// byte for byte as it was.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/prefs/PreferenceStore.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::filesystem::path Scratch() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("kelvorn-fuzz-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelvorn::fuzz::QuietLogs();
  const auto file = Scratch() / "prefs.sqlite";
  std::error_code ignored;
  for (const char* extra : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(file.string() + extra, ignored);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  try {
    engine::SqlitePrefsBackend backend(file);
    backend.Load();
  } catch (const engine::PrefsFileError& e) {
    if (e.problem() == engine::PrefsFileProblem::NotOurs || e.problem() == engine::PrefsFileProblem::Damaged)
      kelvorn::fuzz::Require(Read(file) == bytes, "a refused file is left as it was");
  }
  return 0;
}
