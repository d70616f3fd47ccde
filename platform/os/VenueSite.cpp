/*
 * Builds the addresses behind two links: https ones when a host is set, otherwise file addresses
 * of local files, or none when the local file is missing. Venue() fills a shared slot on first
 * use: Load reads the settings, and FromSettings starts from Defaults and adds the host if it
 * passes IsValidHost. The result is kept, so later changes to the settings or the environment show
 * only after SetVenue(nullptr) empties the slot.
 */
#include "platform/os/VenueSite.h"

#include <cstdlib>

#include "engine/app/Application.h"
#include "engine/core/Log.h"
#include "platform/os/Settings.h"

#ifndef KELVORN_HOME_ARCHIVE
#define KELVORN_HOME_ARCHIVE ""
#endif

namespace platform::os {

namespace fs = std::filesystem;

// Splits at the first colon: "localhost:8443" gives the name "localhost" and the port "8443". A
// second colon lands in the port and fails the digit check, and a slash or space fails in either
// part, so an accepted host adds no path of its own to the address.
bool VenueSite::IsValidHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::string_view name = host, port;
  if (auto colon = host.find(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
      if (c < '0' || c > '9') return false;
  }
  if (name.empty() || name.front() == '.' || name.back() == '.' || name.front() == '-') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return false;
  }
  return name.find("..") == std::string_view::npos;
}

std::string FileAddress(const fs::path& file) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  // The bytes are taken as unsigned so that those above 127 still give table indexes from 0 to 15.
  // A space, 0x20, splits into 2 and 0 and becomes "%20".
  for (unsigned char c : fs::absolute(file).lexically_normal().string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '.' || c == '_' || c == '-' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

namespace {

std::optional<std::string> Local(const fs::path& file, std::string_view what) {
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec)) {
    engine::LogError(std::string("No venue site is set and ") + std::string(what) + " is not there (" +
                     (file.empty() ? std::string("no path") : file.string()) +
                     "); set venue.host in venue.conf or KELVORN_VENUE_HOST");
    return std::nullopt;
  }
  return FileAddress(file);
}

}  // namespace

std::optional<std::string> VenueSite::ArchiveAddress() const {
  if (host) return "https://" + *host + std::string(ArchivePath);
  return Local(homeArchive, "the home code archive");
}

std::optional<std::string> VenueSite::PrivacyAddress() const {
  if (host) return "https://" + *host + std::string(PrivacyPath);
  return Local(privacyPage, "the privacy page");
}

VenueSite VenueSite::Defaults() {
  VenueSite site;
  if (const char* env = std::getenv("KELVORN_HOME_ARCHIVE"); env && *env)
    site.homeArchive = env;
  else
    site.homeArchive = KELVORN_HOME_ARCHIVE;
  site.privacyPage = engine::Application::mediaFolder() / "polityka-prywatnosci.html";
  return site;
}

VenueSite VenueSite::FromSettings(const Settings& settings) {
  VenueSite site = Defaults();
  // Lookup gives one value, the environment's first, so a bad host there is dropped without trying
  // the one in the file.
  if (auto value = settings.Lookup("venue.host")) {
    if (IsValidHost(value->text))
      site.host = value->text;
    else
      engine::LogError("The venue host from " + value->source +
                       " is not a host name (letters, digits, dots and hyphens, an optional :port); "
                       "the links open the game's own files");
  }
  return site;
}

namespace {

std::shared_ptr<const VenueSite>& Slot() {
  static std::shared_ptr<const VenueSite> site;
  return site;
}

VenueSite Load() {
  try {
    auto folder = ConfigFolder();
    return VenueSite::FromSettings(folder ? Settings::Load(*folder / "venue.conf") : Settings());
  } catch (const SettingsError& e) {
    engine::LogError(e.what());
    // Empty settings still consult the environment, so KELVORN_VENUE_HOST works even when
    // venue.conf cannot be used.
    return VenueSite::FromSettings(Settings());
  }
}

}  // namespace

const VenueSite& Venue() {
  auto& slot = Slot();
  if (!slot) slot = std::make_shared<const VenueSite>(Load());
  return *slot;
}

void SetVenue(std::shared_ptr<const VenueSite> site) { Slot() = std::move(site); }

// _previous copies the slot before SetVenue replaces it; nested scopes must end in reverse order
// for the first site to come back.
ScopedVenueSite::ScopedVenueSite(VenueSite site) : _previous(Slot()) {
  SetVenue(std::make_shared<const VenueSite>(std::move(site)));
}

ScopedVenueSite::~ScopedVenueSite() { SetVenue(std::move(_previous)); }

}  // namespace platform::os
