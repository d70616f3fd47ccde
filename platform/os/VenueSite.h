#pragma once
// The venue's web site, where the info screen's two links lead: the archive
// of home QR codes and the privacy policy, both "https://" + host + path.
//
// The host is a setting of the installation: "venue.host" in
// <config folder>/venue.conf, or the environment variable KELVORN_VENUE_HOST.
// A host is a plain name with an optional port ("park.example.pl",
// "localhost:8443"); anything else is refused with one error and the game
// acts as if none were set.
//
// With no host the links open what the game has itself: the home archive the
// build made (KELVORN_HOME_ARCHIVE overrides its path) and the privacy page
// in the media folder, as file:// addresses. A missing file gives no address
// and one clear log line, so a tap never opens a page that is not there.
//
// Game code reads Venue(); it is loaded from the settings on first use.
// Tests install their own with ScopedVenueSite. Main thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::os {

class Settings;

class VenueSite {
 public:
  static constexpr std::string_view ArchivePath = "/QR/KodyQRKelvorn.zip";
  static constexpr std::string_view PrivacyPath = "/polityka-prywatnosci.html";

  std::optional<std::string> host;        // none: the stand-ins below
  std::filesystem::path homeArchive;      // the build's KodyQRKelvorn.zip
  std::filesystem::path privacyPage;      // the page shipped in the media folder

  std::optional<std::string> ArchiveAddress() const;
  std::optional<std::string> PrivacyAddress() const;

  // From the settings (the host) and the build (the stand-ins); a bad host is logged and dropped.
  static VenueSite FromSettings(const Settings& settings);
  static VenueSite Defaults();  // no host, the build's stand-ins

  static bool IsValidHost(std::string_view host);
};

// file:// with the path's bytes percent-encoded where a URL needs it.
std::string FileAddress(const std::filesystem::path& file);

const VenueSite& Venue();
void SetVenue(std::shared_ptr<const VenueSite> site);  // nullptr: load from the settings again

class ScopedVenueSite {
 public:
  explicit ScopedVenueSite(VenueSite site);
  ~ScopedVenueSite();
  ScopedVenueSite(const ScopedVenueSite&) = delete;
  ScopedVenueSite& operator=(const ScopedVenueSite&) = delete;

 private:
  std::shared_ptr<const VenueSite> _previous;
};

}  // namespace platform::os
