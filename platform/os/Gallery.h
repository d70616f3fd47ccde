#pragma once
// The phone's photo gallery: a photo's bytes saved into an album.
//
// On the desktop the gallery is the XDG pictures folder ($XDG_PICTURES_DIR,
// else the PICTURES entry of user-dirs.dirs, else ~/Pictures) with one
// folder per album. A save never replaces a picture already there: a name
// that is taken gets " (2)", " (3)", ... before its ending. The file is
// written beside its final name and renamed into place, so a failed save
// leaves no half picture.
//
// Also here: the app's data folder, where the photo's working file lives.
//
// Game code reaches the gallery through Gallery(); the apps choose one with
// SetGallery, tests with ScopedGallery. Main thread only.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::os {

enum class GalleryPermission { Granted, Denied };
std::string_view NameOf(GalleryPermission permission);

struct GallerySaveResult {
  GalleryPermission permission = GalleryPermission::Granted;
  bool saved = false;
  std::filesystem::path file;  // where it went, when saved
  std::string error;           // names the file and the cause, when not saved
};

class GallerySaver {
 public:
  virtual ~GallerySaver() = default;
  virtual GallerySaveResult SaveImage(std::span<const std::uint8_t> bytes, const std::string& album,
                                      const std::string& fileName) = 0;
};

// Albums as folders under a pictures folder (PicturesFolder() unless given).
class FolderGallerySaver final : public GallerySaver {
 public:
  explicit FolderGallerySaver(std::filesystem::path picturesFolder = {});
  GallerySaveResult SaveImage(std::span<const std::uint8_t> bytes, const std::string& album,
                              const std::string& fileName) override;

 private:
  std::filesystem::path _pictures;
};

// Test double: keeps what it was handed.
class RecordingGallerySaver final : public GallerySaver {
 public:
  struct Saved {
    std::vector<std::uint8_t> bytes;
    std::string album, fileName;
  };
  GallerySaveResult SaveImage(std::span<const std::uint8_t> bytes, const std::string& album,
                              const std::string& fileName) override;
  const std::vector<Saved>& saved() const { return _saved; }

 private:
  std::vector<Saved> _saved;
};

// The desktop's pictures folder, as described above.
std::filesystem::path PicturesFolder();

// "<product> Galeria".
std::string GalleryAlbum(std::string_view productName);
// "<product>_Capture_yyyy-MM-dd_HH-mm-ss.jpg" for a local time. The bytes
// are JPEG, so the name ends as they do.
std::string GalleryFileName(std::string_view productName, const std::tm& localTime);
// The device's local time of an instant (milliseconds since the epoch).
std::tm LocalTimeOf(std::int64_t ms);

// The app's data folder: SetDataFolder, else $XDG_DATA_HOME/kelvorn, else
// ~/.local/share/kelvorn.
std::filesystem::path DataFolder();
void SetDataFolder(std::filesystem::path folder);  // empty: back to the default

// The process-wide gallery; a FolderGallerySaver until SetGallery says otherwise.
GallerySaver& Gallery();
void SetGallery(std::shared_ptr<GallerySaver> gallery);  // nullptr: back to the default

class ScopedGallery {
 public:
  explicit ScopedGallery(std::shared_ptr<GallerySaver> gallery);
  ~ScopedGallery();
  ScopedGallery(const ScopedGallery&) = delete;
  ScopedGallery& operator=(const ScopedGallery&) = delete;

 private:
  std::shared_ptr<GallerySaver> _previous;
};

// Writes bytes to file through a temporary beside it and a rename. False
// with the cause in error (the file named) when it cannot.
bool WriteFileWhole(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, std::string& error);

}  // namespace platform::os
