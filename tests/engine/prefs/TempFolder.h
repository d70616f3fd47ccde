#pragma once
// A fresh folder under the system temp folder, removed with everything in it
// when the test ends.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "support/BrowserBuild.h"

namespace engine::testing {

class TempFolder {
 public:
  // name: the start of the folder's name, to tell the tests' folders apart
  explicit TempFolder(const std::string& name = "kelvorn-prefs") {
    static std::atomic<int> counter{0};
    std::random_device random;
    _path = std::filesystem::temp_directory_path() /
            (name + "-" + kelvorn::test::ProcessTag() + "-" + std::to_string(counter++) + "-" +
             std::to_string(random()));
    std::filesystem::create_directories(_path);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return _path; }
  std::filesystem::path operator/(const std::string& name) const { return _path / name; }

 private:
  std::filesystem::path _path;
};

}  // namespace engine::testing
