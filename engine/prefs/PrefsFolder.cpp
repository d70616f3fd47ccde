/*
 * Decides during construction whether preferences are kept on disk or only in memory, and builds
 * the store to match. The folder is checked or created, then locked, and only under that lock is
 * the file opened, loaded, test-saved or renamed. A step that ends the attempt fills in the
 * outcome, a fallback store and the problem text before returning, so the constructor needs no
 * further cleanup.
 */
#include "engine/prefs/PrefsFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const fs::path& p) {
  std::string out = "'";
  out += p.string();
  out += '\'';
  return out;
}

// Appends to the whole name and keeps the extension: "prefs.sqlite" with "-journal" gives
// "prefs.sqlite-journal".
fs::path WithSuffix(const fs::path& p, const std::string& suffix) { return fs::path(p.string() + suffix); }

}  // namespace

PrefsFolder::PrefsFolder(fs::path folder, std::string fileName) : _folder(std::move(folder)) {
  if (_folder.empty()) {
    PlayInMemory("no data folder given");
    return;
  }
  _file = _folder / fileName;
  std::error_code ec;
  const auto status = fs::status(_folder, ec);
  // Failure to create is read from ec, because create_directories also returns false when the
  // folder already exists by then.
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) {
      PlayInMemory("data folder " + Quoted(_folder) + " is not a folder");
      return;
    }
  } else if (fs::create_directories(_folder, ec); ec) {
    PlayInMemory("data folder " + Quoted(_folder) + " cannot be created: " + ec.message());
    return;
  }
  if (!Lock()) return;
  OpenStore();
}

PrefsFolder::~PrefsFolder() {
  if (_lockFd >= 0) ::close(_lockFd);  // closing releases the lock
}

// Moving leaves _store null, so a second call gets a new default store, not the file's. The lock
// stays with this object, which must therefore outlive the use of the store.
std::unique_ptr<PreferenceStore> PrefsFolder::TakeStore() {
  if (!_store) _store = std::make_unique<PreferenceStore>();
  return std::move(_store);
}

// flock on the folder itself: no lock file to leave behind, and the kernel
// drops the lock when the process ends however it ends.
bool PrefsFolder::Lock() {
  // O_CLOEXEC keeps a launched program from inheriting the descriptor and holding the lock after
  // this process ends.
  _lockFd = ::open(_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (_lockFd < 0) {
    PlayInMemory("data folder " + Quoted(_folder) + " cannot be opened: " + std::strerror(errno));
    return false;
  }
  if (::flock(_lockFd, LOCK_EX | LOCK_NB) == 0) return true;
  // Saved first, since close may overwrite errno.
  const int error = errno;
  ::close(_lockFd);
  _lockFd = -1;
  if (error == EWOULDBLOCK) {
    _outcome = Outcome::InUse;
    _store = std::make_unique<PreferenceStore>();
    _problem = "the game is already running with the data folder " + Quoted(_folder);
    LogError(_problem);
    return false;
  }
  PlayInMemory("data folder " + Quoted(_folder) + " cannot be locked: " + std::strerror(error));
  return false;
}

void PrefsFolder::OpenStore() {
  // The second pass exists only to open a fresh file after SetAside; if that one is unusable too,
  // play goes on in memory.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<SqlitePrefsBackend> backend;
    PrefMap values;
    try {
      backend = std::make_unique<SqlitePrefsBackend>(_file);
      values = backend->Load();
    } catch (const PrefsFileError& e) {
      backend.reset();  // closed before the file is moved
      // Other problems, such as a locked file, say nothing against the contents, so the file stays
      // where it is.
      const bool unusable = e.problem() == PrefsFileProblem::NotOurs || e.problem() == PrefsFileProblem::Damaged;
      if (unusable && attempt == 0) {
        if (SetAside(e.what())) continue;
        return;
      }
      PlayInMemory(e.what());
      return;
    } catch (const std::exception& e) {
      PlayInMemory(e.what());
      return;
    }
    if (backend->ReadOnly()) {
      // The loaded values go along, so earlier progress is still there for this session.
      PlayInMemory("preference file " + Quoted(_file) + " can only be read", std::move(values));
      return;
    }
    // Write once now, so a file that cannot take a save (a locked file, a
    // read-only folder, a full disk) is found before the player plays.
    try {
      backend->Save(values);
    } catch (const std::exception& e) {
      PlayInMemory(e.what(), std::move(values));
      return;
    }
    _store = std::make_unique<PreferenceStore>(std::move(backend), std::move(values));
    // _problem may still hold the text from SetAside here, so Saved does not imply an empty
    // problem.
    _outcome = Outcome::Saved;
    return;
  }
}

bool PrefsFolder::SetAside(const std::string& why) {
  fs::path kept;
  std::error_code ec;
  // rename would replace an existing target, so both the name and its journal name must be free.
  // With ".unusable-1" and ".unusable-2-journal" present, n stops at 3.
  for (int n = 1; n <= 1000 && kept.empty(); ++n) {
    const fs::path candidate = WithSuffix(_file, ".unusable-" + std::to_string(n));
    if (!fs::exists(fs::symlink_status(candidate, ec)) &&
        !fs::exists(fs::symlink_status(WithSuffix(candidate, "-journal"), ec)))
      kept = candidate;
  }
  if (kept.empty()) {
    PlayInMemory(why + "; no free name to keep it under");
    return false;
  }
  fs::rename(_file, kept, ec);
  if (ec) {
    PlayInMemory(why + "; it cannot be moved aside (" + ec.message() + ")");
    return false;
  }
  // A journal belongs to its file: left here, SQLite would play it into the fresh one.
  const fs::path journal = WithSuffix(_file, "-journal");
  if (fs::exists(fs::symlink_status(journal, ec))) {
    fs::rename(journal, WithSuffix(kept, "-journal"), ec);
    if (ec) {
      PlayInMemory(why + "; its journal cannot be moved aside (" + ec.message() + ")");
      // The main file has already moved by now, so its new place is recorded even though the
      // attempt failed.
      _setAside = kept;
      return false;
    }
  }
  _setAside = kept;
  _problem = why + "; kept it untouched as " + Quoted(kept) + " and started a fresh one";
  LogError(_problem);
  return true;
}

void PrefsFolder::PlayInMemory(std::string why, PrefMap values) {
  _outcome = Outcome::InMemory;
  // make_unique takes the moved map by reference, so the backend's copy is complete before the
  // store can empty the original.
  _store = std::make_unique<PreferenceStore>(
      std::make_unique<MemoryPrefsBackend>(std::make_shared<PrefMap>(values)), std::move(values));
  _problem = std::move(why) + "; playing without saving progress";
  LogError(_problem);
}

}  // namespace engine
