#pragma once
// The data folder of one running game and the preference store in it.
//
// One process owns a data folder at a time: an exclusive lock on the folder
// is held for the life of this object, so a second window cannot write over
// a game played in the first. Nothing here throws, and no player's data is
// deleted:
//   - a file that is not ours, or is damaged, is renamed to
//     "<file>.unusable-N" beside a fresh store, untouched;
//   - a folder or file that cannot be opened or written (no access, a full
//     disk, a file where the folder should be, a lock held by another
//     program) leaves the game playing from memory;
// and each such case writes one error naming the file and the cause.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/prefs/PreferenceStore.h"

namespace engine {

class PrefsFolder {
 public:
  enum class Outcome {
    Saved,     // the store saves into the folder
    InMemory,  // the folder cannot be used: nothing is saved
    InUse,     // another process holds the folder; the store is in memory
  };

  explicit PrefsFolder(std::filesystem::path folder, std::string fileName = "prefs.sqlite");
  ~PrefsFolder();  // releases the lock
  PrefsFolder(const PrefsFolder&) = delete;
  PrefsFolder& operator=(const PrefsFolder&) = delete;

  Outcome outcome() const { return _outcome; }
  std::unique_ptr<PreferenceStore> TakeStore();  // once; never null
  const std::filesystem::path& folder() const { return _folder; }
  const std::filesystem::path& file() const { return _file; }
  const std::string& problem() const { return _problem; }  // the error written; empty when all went well
  const std::optional<std::filesystem::path>& setAside() const { return _setAside; }  // where an unusable file went

 private:
  bool Lock();
  void OpenStore();
  bool SetAside(const std::string& why);
  void PlayInMemory(std::string why, PrefMap values = {});

  std::filesystem::path _folder, _file;
  int _lockFd = -1;
  Outcome _outcome = Outcome::InMemory;
  std::unique_ptr<PreferenceStore> _store;
  std::string _problem;
  std::optional<std::filesystem::path> _setAside;
};

}  // namespace engine
