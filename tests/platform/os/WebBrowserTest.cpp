// Opening web addresses: the opener program gets the address as one
// argument with no shell in between, and the venue's links are built from
// the host setting or, without one, from the game's own files.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/prefs/TempFolder.h"
#include "support/RecordingOpener.h"
#include "engine/core/Log.h"
#include "platform/os/Settings.h"
#include "platform/os/VenueSite.h"
#include "platform/os/WebBrowser.h"

namespace fs = std::filesystem;
using platform::os::VenueSite;

using kelvorn::testing::ReadAll;
using kelvorn::testing::WaitForReport;

namespace {

TEST(WebBrowser, TheAddressIsOneArgumentAndNeverReachesAShell) {
  engine::testing::TempFolder dir("kelvorn-browser");
  const fs::path opener = dir.Path() / "opener";
  const fs::path report = dir.Path() / "report";
  const fs::path pwned = dir.Path() / "PWNED";
  kelvorn::testing::WriteRecordingOpener(opener, report);

  // A shell would split this at the blanks, replace $(id) and `id` with their output, and run the
  // touch after the ';', creating the very file checked for below.
  const std::string address = "https://park.example/a b;touch " + pwned.string() + ";echo $(id) `id` && ls | cat";
  platform::os::SystemWebBrowser browser(opener.string());
  ASSERT_TRUE(browser.OpenUrl(address));
  // A true result from OpenUrl does not mean the opener has finished, so its report is waited for
  // before it is read.
  ASSERT_TRUE(WaitForReport(report)) << "the opener never ran";
  EXPECT_EQ(ReadAll(report), "1\n[" + address + "]\ndone\n");
  EXPECT_FALSE(fs::exists(pwned)) << "a shell ran the text after ';'";
}

TEST(WebBrowser, OnlySafeAddressesAreOpenedAndAMissingOpenerIsAnError) {
  engine::testing::TempFolder dir("kelvorn-browser-refused");
  const fs::path opener = dir.Path() / "opener";
  const fs::path report = dir.Path() / "report";
  // The stream is a temporary, so the script is closed before anything could run it. Any start of
  // it leaves a report, which makes a missing report evidence that it never ran.
  std::ofstream(opener) << "#!/bin/sh\necho done > '" << report.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);
  platform::os::SystemWebBrowser browser(opener.string());
  const char* refused[] = {
      "javascript:alert(1)",             // not a page
      "http://park.example/",           // not secure
      "-https://park.example/",         // could pass for an option
      "https://park.example/\nrm -rf",  // a control character
      "",
  };
  for (const char* address : refused) {
    SCOPED_TRACE(address);
    // A fresh capture for each address, so an error logged for an earlier one cannot satisfy the
    // check for this one.
    engine::LogCapture log;
    EXPECT_FALSE(browser.OpenUrl(address));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "only https:// and file://"));
  }
  // An opener started by mistake would run beside the test, so it gets a moment to write its
  // report before the report's absence counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(report)) << "the opener was started for a refused address";

  engine::LogCapture log;
  // The address here is an accepted one, so the failure can only come from the opener; the error
  // names its path.
  platform::os::SystemWebBrowser missing((dir.Path() / "no-such-opener").string());
  EXPECT_FALSE(missing.OpenUrl("https://park.example/"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "cannot start " + (dir.Path() / "no-such-opener").string()));
}

TEST(VenueSite, WithAHostBothLinksAreSecureAddressesOnIt) {
  auto site = VenueSite::FromSettings(platform::os::Settings::Parse("venue.host = park.example.pl\n", "venue.conf"));
  ASSERT_TRUE(site.host);
  EXPECT_EQ(site.ArchiveAddress(), "https://park.example.pl/QR/KodyQRKelvorn.zip");
  EXPECT_EQ(site.PrivacyAddress(), "https://park.example.pl/polityka-prywatnosci.html");
}

TEST(VenueSite, TheEnvironmentOverridesTheFile) {
  ::setenv("KELVORN_VENUE_HOST", "localhost:8443", 1);
  // The variable is set only around this line and is gone when the address is asked for, so the
  // host must already be stored in the site. The port has to survive into the address as well.
  auto site = VenueSite::FromSettings(platform::os::Settings::Parse("venue.host = park.example.pl\n", "venue.conf"));
  ::unsetenv("KELVORN_VENUE_HOST");
  EXPECT_EQ(site.ArchiveAddress(), "https://localhost:8443/QR/KodyQRKelvorn.zip");
}

TEST(VenueSite, AHostThatIsNotAPlainNameIsRefusedWithOneError) {
  const char* bad[] = {
      "park.example.pl/evil",   // a path
      "user@park.example.pl",   // credentials
      "park example",           // a space
      "park.example.pl:http",   // not a port
      "..",                     //
      "-park.example.pl",       // an option
      "park.example.pl?x=1",    // a query
  };
  for (const char* host : bad) {
    SCOPED_TRACE(host);
    engine::LogCapture log;
    auto site =
        VenueSite::FromSettings(platform::os::Settings::Parse(std::string("venue.host = ") + host + "\n", "venue.conf"));
    // A refused host leaves no value at all, rather than a trimmed one such as park.example.pl
    // from "park.example.pl/evil".
    EXPECT_FALSE(site.host);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 1);
    EXPECT_FALSE(log.Contains(host)) << "the message names the setting, not its value";
  }
  // The counterparts of two refused values: a port is fine when it is a number, and a hyphen is
  // fine inside the name but not in front.
  EXPECT_TRUE(VenueSite::IsValidHost("localhost:8443"));
  EXPECT_TRUE(VenueSite::IsValidHost("kelvorn-park.example.pl"));
}

// Without a host: the build's archive and the shipped page, as file
// addresses a browser reads; a file that is not there opens nothing.
TEST(VenueSite, WithoutAHostTheLinksOpenTheGamesOwnFilesOrNothing) {
  // The blank in the folder's name is deliberate: it must come out as %20 in the file address
  // below.
  engine::testing::TempFolder dir("kelvorn venue");
  VenueSite site;
  site.homeArchive = dir.Path() / "KodyQRKelvorn.zip";
  site.privacyPage = dir.Path() / "polityka-prywatnosci.html";
  // Only the archive is created. The privacy page has a path but no file, which is the case that
  // must open nothing.
  std::ofstream(site.homeArchive) << "zip";

  EXPECT_EQ(site.ArchiveAddress(), platform::os::FileAddress(site.homeArchive));
  EXPECT_NE(site.ArchiveAddress()->find("kelvorn%20venue"), std::string::npos) << *site.ArchiveAddress();
  // Three slashes: the host part of a file address is empty, and the absolute path brings the
  // third.
  EXPECT_TRUE(site.ArchiveAddress()->starts_with("file:///"));

  // The capture starts after the archive's address was built, so what it holds comes from the
  // privacy page.
  engine::LogCapture log;
  EXPECT_EQ(site.PrivacyAddress(), std::nullopt);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the privacy page is not there"));
  // The missing file's path is logged in full, unlike a refused host, whose value stays out of the
  // message.
  EXPECT_TRUE(log.Contains(site.privacyPage.string()));
}

}  // namespace
