/*
 * Finds the user's pictures and data folders, names photo files and saves photos without
 * overwriting earlier ones. A save settles the folder, makes the album, picks a free name and
 * hands the bytes to WriteFileWhole. The gallery and the data folder sit in process-wide slots
 * that can be replaced; an empty slot means the default.
 */
#include "platform/os/Gallery.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

namespace platform::os {

namespace {

// Without a usable HOME the temporary folder stands in, so the paths built on it still have a
// base.
fs::path Home() {
  const char* home = std::getenv("HOME");
  return home && *home ? fs::path(home) : fs::temp_directory_path();
}

// Unset and empty look the same to callers: both give "".
std::string EnvOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The PICTURES line of user-dirs.dirs: XDG_PICTURES_DIR="$HOME/Zdjęcia".
// Only "$HOME/..." and absolute paths are meant by that file; anything else is ignored.
fs::path FromUserDirs() {
  std::string config = EnvOr("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
  const fs::path file = (config.empty() || config[0] != '/' ? Home() / ".config" : fs::path(config)) / "user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    constexpr std::string_view key = "XDG_PICTURES_DIR=";
    // The key must start the line, so commented-out lines are passed over. The first match
    // decides: every branch after it returns.
    if (!line.starts_with(key)) continue;
    std::string value = line.substr(key.size());
    // The length test matters because a lone quote would be both front and back.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    value = value.substr(1, value.size() - 2);
    // The six characters of "$HOME/" are dropped, so "$HOME/Zdjęcia" gives Zdjęcia under the home
    // folder.
    if (value.starts_with("$HOME/")) return Home() / value.substr(6);
    if (value == "$HOME") return {};  // the home folder itself is not a pictures folder
    if (!value.empty() && value[0] == '/') return fs::path(value);
    return {};
  }
  return {};
}

// "name.jpg" -> "name (2).jpg".
std::string Numbered(const std::string& fileName, int n) {
  // Only the last dot counts: "a.b.jpg" becomes "a.b (2).jpg". A name without a dot gets the
  // number at its very end.
  const auto dot = fileName.find_last_of('.');
  const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  const std::string ending = dot == std::string::npos ? "" : fileName.substr(dot);
  return stem + " (" + std::to_string(n) + ")" + ending;
}

// A name from the game, but still one file inside the album: no folders, no "..".
bool IsPlainName(const std::string& name) {
  // A NUL has to be refused because the system calls take C strings and would cut the name there.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::string_view NameOf(GalleryPermission permission) {
  return permission == GalleryPermission::Granted ? "Granted" : "Denied";
}

// Replaces a file that already has this name, so a caller that must not lose one has to pick a
// free name first, as SaveImage does.
bool WriteFileWhole(const fs::path& file, std::span<const std::uint8_t> bytes, std::string& error) {
  const fs::path temp = file.string() + ".part";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal arrived before anything was written; the same piece is tried again.
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a full disk: it sets no errno, and trying again could loop for
    // ever.
    if (n <= 0) {
      // The message is built before close and unlink, which may change errno.
      error = "cannot write " + file.string() + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    // write may take less than it was offered, so the next round goes on from here.
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    error = "cannot write " + file.string() + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  // The final name appears only after the data has been synced. The temporary lies in the same
  // folder, hence normally on the same file system, which rename needs.
  if (std::rename(temp.c_str(), file.c_str()) != 0) {
    error = "cannot write " + file.string() + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

fs::path PicturesFolder() {
  // A relative path in the variable is skipped and the search goes on.
  if (std::string env = EnvOr("XDG_PICTURES_DIR"); !env.empty() && env[0] == '/') return env;
  if (fs::path fromFile = FromUserDirs(); !fromFile.empty()) return fromFile;
  return Home() / "Pictures";
}

std::string GalleryAlbum(std::string_view productName) { return std::string(productName) + " Galeria"; }

std::string GalleryFileName(std::string_view productName, const std::tm& t) {
  char stamp[96];  // room for any int, so nothing is cut
  // tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 print as 2024-01.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return std::string(productName) + "_Capture_" + stamp + ".jpg";
}

std::tm LocalTimeOf(std::int64_t ms) {
  // Division rounds towards zero, so instants before 1970 with a part of a second need one less:
  // -1500 ms gives -1 - 1 = -2, while -1000 ms gives -1.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  std::tm t{};
  localtime_r(&seconds, &t);
  return t;
}

FolderGallerySaver::FolderGallerySaver(fs::path picturesFolder) : _pictures(std::move(picturesFolder)) {}

GallerySaveResult FolderGallerySaver::SaveImage(std::span<const std::uint8_t> bytes, const std::string& album,
                                                const std::string& fileName) {
  GallerySaveResult result;
  // With no folder given, the pictures folder is looked up on each save rather than fixed at
  // construction.
  const fs::path pictures = _pictures.empty() ? PicturesFolder() : _pictures;
  // Both names are checked before the disk is touched, as a slash or ".." could lead out of the
  // album.
  if (!IsPlainName(album) || !IsPlainName(fileName)) {
    result.error = "Gallery: not saving '" + fileName + "' into album '" + album + "': not a plain file name";
    engine::LogError(result.error);
    return result;
  }
  const fs::path folder = pictures / album;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    // Denied is kept for a real permission error. Other causes leave Granted, so callers must look
    // at saved to know the outcome.
    result.permission = ec == std::errc::permission_denied ? GalleryPermission::Denied : GalleryPermission::Granted;
    result.error = "Gallery: cannot make the album folder " + folder.string() + ": " +
                   (ec ? ec.message() : std::string("a file is in the way"));
    engine::LogError(result.error);
    return result;
  }
  fs::path file = folder / fileName;
  // symlink_status does not follow links, so even a dangling link counts as taken. Each number is
  // put on the original name, giving "a (2).jpg" and then "a (3).jpg", not "a (2) (3).jpg".
  for (int n = 2; fs::exists(fs::symlink_status(file)); ++n) file = folder / Numbered(fileName, n);
  std::string error;
  if (!WriteFileWhole(file, bytes, error)) {
    // WriteFileWhole hands back only text, so the folder itself is asked: if it is not writable
    // the answer is Denied, while a full disk leaves Granted.
    result.permission = ::access(folder.c_str(), W_OK) == 0 ? GalleryPermission::Granted : GalleryPermission::Denied;
    result.error = "Gallery: " + error;
    engine::LogError(result.error);
    return result;
  }
  result.saved = true;
  result.file = file;
  engine::LogInfo("Gallery: saved " + file.string());
  return result;
}

GallerySaveResult RecordingGallerySaver::SaveImage(std::span<const std::uint8_t> bytes, const std::string& album,
                                                   const std::string& fileName) {
  // The span is only borrowed, so the bytes are copied. Names are neither checked nor numbered
  // here, and repeated saves are all kept.
  _saved.push_back({{bytes.begin(), bytes.end()}, album, fileName});
  GallerySaveResult result;
  result.saved = true;
  result.file = fs::path(album) / fileName;
  return result;
}

namespace {
// A static inside a function is made on first use, so the slot is ready even for code that runs
// during static initialisation.
fs::path& DataSlot() {
  static fs::path folder;
  return folder;
}
std::shared_ptr<GallerySaver>& GallerySlot() {
  static std::shared_ptr<GallerySaver> gallery;
  return gallery;
}
}  // namespace

fs::path DataFolder() {
  // A folder that was set is returned as it is, even a relative one; only the environment's must
  // be absolute.
  if (!DataSlot().empty()) return DataSlot();
  if (std::string env = EnvOr("XDG_DATA_HOME"); !env.empty() && env[0] == '/') return fs::path(env) / "kelvorn";
  return Home() / ".local" / "share" / "kelvorn";
}

void SetDataFolder(fs::path folder) { DataSlot() = std::move(folder); }

GallerySaver& Gallery() {
  auto& slot = GallerySlot();
  // Made on first need, and again after SetGallery(nullptr). The reference returned may dangle
  // once SetGallery replaces the slot's gallery.
  if (!slot) slot = std::make_shared<FolderGallerySaver>();
  return *slot;
}

void SetGallery(std::shared_ptr<GallerySaver> gallery) { GallerySlot() = std::move(gallery); }

// Copies the slot itself instead of calling Gallery(), so an empty slot is remembered as empty and
// the default is not created just to be put back.
ScopedGallery::ScopedGallery(std::shared_ptr<GallerySaver> gallery) : _previous(GallerySlot()) {
  SetGallery(std::move(gallery));
}

// Puts back what was there at construction, so nested scopes must end in reverse order.
ScopedGallery::~ScopedGallery() { SetGallery(std::move(_previous)); }

}  // namespace platform::os
