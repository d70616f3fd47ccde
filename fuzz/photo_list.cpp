// The list of a photo folder: any text gives photos that stay inside the
// folder, or one error naming the list and the line, never a crash.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "apps/codes/PhotoList.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    for (const auto& p : kelvorn::codes::ParsePhotoList(text, "photos.csv")) {
      const std::filesystem::path path(p.file);
      kelvorn::fuzz::Require(!p.file.empty() && path.is_relative(), "photos stay inside the folder");
      for (const auto& part : path) kelvorn::fuzz::Require(part != "..", "no way up out of the folder");
      kelvorn::fuzz::Require(!p.kind.empty(), "every photo has a kind");
      kelvorn::fuzz::Require(p.codes >= 0 && p.codes <= 1000, "code counts in range");
    }
  } catch (const std::runtime_error& e) {
    kelvorn::fuzz::Require(std::string_view(e.what()).rfind("photos.csv", 0) == 0, "errors name the list");
  }
  return 0;
}
