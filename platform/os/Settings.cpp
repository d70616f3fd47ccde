#include "platform/os/Settings.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace platform::os {

namespace fs = std::filesystem;

/* FOLDERS */

std::optional<fs::path> ConfigFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "kelvorn";
  if (const char* home = std::getenv("HOME"); home && *home && fs::path(home).is_absolute())
    return fs::path(home) / ".config" / "kelvorn";
  return std::nullopt;
}

/* READING */

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

std::string_view Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

Settings Settings::Parse(std::string_view text, std::string sourceName) {
  Settings settings;
  settings._sourceName = std::move(sourceName);
  settings._fileFound = true;
  // Some editors start a UTF-8 file with a byte-order mark.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto fail = [&](const std::string& why) {
      throw SettingsError(settings._sourceName + " line " + std::to_string(lineNo) + ": " + why);
    };
    if (line.find('\0') != std::string_view::npos) fail("holds a NUL byte");
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) fail("is not a setting: expected name = value");
    const std::string_view name = Trim(line.substr(0, eq));
    if (name.empty()) fail("has no setting name before '='");
    for (char c : name)
      if (!IsNameChar(c)) fail("the setting name may hold only letters, digits, '.', '_' and '-'");
    for (const Entry& e : settings._entries)
      if (e.name == name) fail("sets " + std::string(name) + " again (first set on line " + std::to_string(e.line) + ")");
    settings._entries.push_back({std::string(name), std::string(Trim(line.substr(eq + 1))), lineNo});
  }
  return settings;
}

Settings Settings::Load(const fs::path& file) {
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (status.type() == fs::file_type::not_found) {
    Settings none;
    none._sourceName = file.string();
    return none;
  }
  if (ec) throw SettingsError("cannot read " + file.string() + ": " + ec.message());
  if (status.type() != fs::file_type::regular) throw SettingsError(file.string() + " is not a file");
  const auto size = fs::file_size(file, ec);
  if (ec) throw SettingsError("cannot read " + file.string() + ": " + ec.message());
  if (size > MaxFileBytes)
    throw SettingsError(file.string() + " is " + std::to_string(size) + " bytes, more than a settings file may hold (" +
                        std::to_string(MaxFileBytes) + ")");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SettingsError("cannot read " + file.string() + ": " + std::strerror(errno));
  // The file may have grown since it was measured: read one byte past the limit at most.
  std::string text(MaxFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) throw SettingsError("cannot read " + file.string());
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > MaxFileBytes)
    throw SettingsError(file.string() + " is more than a settings file may hold (" + std::to_string(MaxFileBytes) +
                        " bytes)");
  return Parse(text, file.string());
}

std::optional<Settings::Value> Settings::FromFile(std::string_view name) const {
  for (const Entry& e : _entries)
    if (e.name == name) return Value{e.value, _sourceName + " line " + std::to_string(e.line)};
  return std::nullopt;
}

std::optional<Settings::Value> Settings::Lookup(std::string_view name) const {
  const std::string variable = EnvironmentName(name);
  if (const char* env = std::getenv(variable.c_str()); env && *env) return Value{env, variable};
  return FromFile(name);
}

std::vector<std::string> Settings::Names() const {
  std::vector<std::string> names;
  for (const Entry& e : _entries) names.push_back(e.name);
  return names;
}

std::string Settings::EnvironmentName(std::string_view name) {
  std::string variable = "KELVORN_";
  for (char c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '.' || c == '-') c = '_';
    variable += c;
  }
  return variable;
}

/* WRITING */

namespace {

[[noreturn]] void Fail(const fs::path& file, const std::string& what, int error) {
  throw std::runtime_error("cannot write " + file.string() + ": " + what + ": " + std::strerror(error));
}

// Makes every missing folder of dir owner-only, the way the XDG rules ask
// for the configuration base too; folders that exist are left as they are.
void MakePrivateFolders(const fs::path& file, const fs::path& dir) {
  if (dir.empty()) return;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) Fail(file, dir.string() + " is not a folder", ENOTDIR);
    return;
  }
  if (errno != ENOENT) Fail(file, "cannot use " + dir.string(), errno);
  if (dir.has_parent_path() && dir.parent_path() != dir) MakePrivateFolders(file, dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0) {
    if (errno != EEXIST) Fail(file, "cannot make " + dir.string(), errno);
    return;  // made by someone else meanwhile: theirs
  }
  // The umask may have taken bits away; say exactly what we mean.
  if (::chmod(dir.c_str(), 0700) != 0) Fail(file, "cannot make " + dir.string() + " private", errno);
}

}  // namespace

bool WriteNewPrivateFile(const fs::path& file, std::string_view text) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0) return false;
  const fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
  MakePrivateFolders(file, dir);

  // Written whole under a temporary name first, then linked into place:
  // link() never replaces an existing file, so a key made by another start
  // at the same moment wins and ours is dropped.
  std::string tmpName = ".";  // hidden, and never a name the game reads
  tmpName += file.filename().string();
  tmpName += ".new-XXXXXX";
  std::string tmp = (dir / tmpName).string();
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) Fail(file, "cannot make a file in " + dir.string(), errno);
  const auto drop = [&](const std::string& what, int error) {
    ::close(fd);
    ::unlink(tmp.c_str());
    Fail(file, what, error);
  };
  if (::fchmod(fd, 0600) != 0) drop("cannot make it private", errno);
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) drop("cannot write it", n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) drop("cannot write it", errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(tmp.c_str());
    Fail(file, "cannot write it", error);
  }

  bool placed = ::link(tmp.c_str(), file.c_str()) == 0;
  int error = placed ? 0 : errno;
  if (!placed && error != EEXIST) {
    // A file system without hard links: the same promise from rename.
#ifdef __EMSCRIPTEN__
    // No renameat2 there; the page's file system is its own, so nothing can
    // make the file between the look and the rename.
    struct stat existing {};
    if (::lstat(file.c_str(), &existing) == 0) {
      error = EEXIST;
    } else {
      placed = ::rename(tmp.c_str(), file.c_str()) == 0;
      error = placed ? 0 : errno;
    }
#else
    placed = ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0;
    error = placed ? 0 : errno;
#endif
  }
  ::unlink(tmp.c_str());  // after a rename it is gone already
  if (!placed) {
    if (error == EEXIST) return false;
    Fail(file, "cannot put it in place", error);
  }
  if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); dirFd >= 0) {
    ::fsync(dirFd);  // the new name survives a power loss
    ::close(dirFd);
  }
  return true;
}

}  // namespace platform::os
