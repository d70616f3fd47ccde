// Photos leaving the game: the gallery album in the pictures folder, which
// never loses a picture already there, and the desktop share, which writes
// a real PNG and opens it with the opener as one argument.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/prefs/TempFolder.h"
#include "support/RecordingOpener.h"
#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"
#include "platform/os/Gallery.h"
#include "platform/os/Share.h"
#include "support/ScopedEnvironment.h"

namespace fs = std::filesystem;
using namespace platform::os;

using kelvorn::testing::ReadAll;
using kelvorn::testing::WaitForReport;

namespace {

// Takes calendar numbers as people write them and shifts them to what std::tm holds: years since
// 1900 and months from 0, so March 2024 is stored as 124 and 2. The remaining fields stay zero,
// which is enough for a file name made from these six.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// The gallery tests compare these bytes with the saved file one for one, so the saver has to store
// them unchanged.
const std::vector<std::uint8_t> kBytes = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0xD9};

}  // namespace

TEST(GalleryNames, AlbumAndTimeStampedFileNameEndInJpg) {
  // The album name is the application name with a fixed ending, and the file names below start
  // with the same application name.
  EXPECT_EQ(GalleryAlbum("Kelvorn AR"), "Kelvorn AR Galeria");
  struct Case {
    std::tm time;
    const char* name;
  } cases[] = {
      {At(2024, 3, 3, 14, 5, 9), "Kelvorn AR_Capture_2024-03-03_14-05-09.jpg"},
      {At(2024, 12, 31, 23, 59, 59), "Kelvorn AR_Capture_2024-12-31_23-59-59.jpg"},
      {At(2025, 1, 1, 0, 0, 0), "Kelvorn AR_Capture_2025-01-01_00-00-00.jpg"},
  };
  // One-digit fields are padded to two, as in 14-05-09, and the time uses dashes because colons
  // are not allowed in file names on some systems.
  for (const auto& c : cases) EXPECT_EQ(GalleryFileName("Kelvorn AR", c.time), c.name);
}

TEST(GalleryNames, LocalTimeFollowsTheTimeZone) {
  kelvorn::testing::ScopedEnvironment env;
  // The C library may keep using the zone it read earlier, so each change of TZ is followed by
  // tzset() before the next conversion.
  env.Set("TZ", "UTC0");
  ::tzset();
  // 2024-03-03 14:05:09.750 UTC
  EXPECT_EQ(GalleryFileName("K", LocalTimeOf(1709474709750)), "K_Capture_2024-03-03_14-05-09.jpg");
  // POSIX zone strings count hours west of UTC, so CET-1 lies one hour east, and the same instant
  // reads 15:05:09 instead of 14:05:09.
  env.Set("TZ", "CET-1");
  ::tzset();
  EXPECT_EQ(GalleryFileName("K", LocalTimeOf(1709474709750)), "K_Capture_2024-03-03_15-05-09.jpg");
  // Returns the C library to the system's default zone, so later tests in this process do not run
  // on CET.
  env.Unset("TZ");
  ::tzset();
}

TEST(PicturesFolder, EnvironmentThenUserDirsThenHome) {
  engine::testing::TempFolder dir("kelvorn-pictures-where");
  kelvorn::testing::ScopedEnvironment env;
  // Home and configuration both point into the temporary folder, so the pictures settings of
  // whoever runs the test have no effect. The cfg folder does not exist yet, which leaves only the
  // default under home.
  env.Set("HOME", dir.Path().string()).Set("XDG_CONFIG_HOME", (dir.Path() / "cfg").string()).Unset("XDG_PICTURES_DIR");
  EXPECT_EQ(PicturesFolder(), dir.Path() / "Pictures");

  fs::create_directories(dir.Path() / "cfg");
  // The unnamed stream closes at the end of this statement, so the file is complete before
  // PicturesFolder() reads it. The result below shows that $HOME is expanded and that the line for
  // the other folder is skipped.
  std::ofstream(dir.Path() / "cfg" / "user-dirs.dirs") << "# written by the desktop\n"
                                                      << "XDG_DESKTOP_DIR=\"$HOME/Pulpit\"\n"
                                                      << "XDG_PICTURES_DIR=\"$HOME/Obrazy\"\n";
  EXPECT_EQ(PicturesFolder(), dir.Path() / "Obrazy");

  env.Set("XDG_PICTURES_DIR", "/srv/zdjecia");
  EXPECT_EQ(PicturesFolder(), fs::path("/srv/zdjecia"));
  // A relative path counts as not set, so the search goes on to user-dirs.dirs and finds Obrazy
  // again.
  env.Set("XDG_PICTURES_DIR", "relative/ignored");
  EXPECT_EQ(PicturesFolder(), dir.Path() / "Obrazy");
}

TEST(FolderGallery, SavesIntoTheAlbumAndNeverReplacesAPictureAlreadyThere) {
  engine::testing::TempFolder dir("kelvorn-gallery");
  FolderGallerySaver gallery(dir.Path());
  const std::string name = "Kelvorn AR_Capture_2024-03-03_14-05-09.jpg";
  const fs::path album = dir.Path() / "Kelvorn AR Galeria";

  auto first = gallery.SaveImage(kBytes, "Kelvorn AR Galeria", name);
  ASSERT_TRUE(first.saved) << first.error;
  EXPECT_EQ(first.permission, GalleryPermission::Granted);
  EXPECT_EQ(first.file, album / name);
  EXPECT_EQ(ReadAll(album / name), std::string(kBytes.begin(), kBytes.end()));

  // A second photo in the same second keeps the first.
  const std::vector<std::uint8_t> other = {0xFF, 0xD8, 9, 9, 0xFF, 0xD9};
  auto second = gallery.SaveImage(other, "Kelvorn AR Galeria", name);
  ASSERT_TRUE(second.saved) << second.error;
  // The number goes before the extension, so the second photo is still a .jpg, and the result
  // reports the name really used rather than the one asked for.
  EXPECT_EQ(second.file, album / "Kelvorn AR_Capture_2024-03-03_14-05-09 (2).jpg");
  EXPECT_EQ(ReadAll(album / name), std::string(kBytes.begin(), kBytes.end()));
  EXPECT_EQ(ReadAll(second.file), std::string(other.begin(), other.end()));

  // Counts every entry in the album: two photos must leave exactly two files, with no partly
  // written one beside them.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(album)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), 2u) << "a temporary file was left behind";
}

TEST(FolderGallery, AnUnusableFolderOrNameIsAClearErrorAndWritesNothing) {
  engine::testing::TempFolder dir("kelvorn-gallery-bad");
  // A file where the pictures folder should be: refused even for root.
  const fs::path notAFolder = dir.Path() / "Pictures";
  std::ofstream(notAFolder) << "not a folder";
  FolderGallerySaver blocked(notAFolder);
  engine::LogCapture log;
  auto result = blocked.SaveImage(kBytes, "Kelvorn AR Galeria", "a.jpg");
  EXPECT_FALSE(result.saved);
  // The error names the album folder that could not be made, not just the pictures folder above
  // it.
  EXPECT_NE(result.error.find((notAFolder / "Kelvorn AR Galeria").string()), std::string::npos) << result.error;
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Gallery: cannot make the album folder"));
  EXPECT_EQ(ReadAll(notAFolder), "not a folder");

  FolderGallerySaver gallery(dir.Path() / "ok");
  // Each string is tried as the file name and then as the album, since both become parts of the
  // path.
  for (const char* bad : {"../escape.jpg", "..", "", "sub/a.jpg"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(gallery.SaveImage(kBytes, "Kelvorn AR Galeria", bad).saved);
    EXPECT_FALSE(gallery.SaveImage(kBytes, bad, "a.jpg").saved);
  }
  // This is where the album ../escape.jpg would have led, one level above ok; the next check
  // covers the same string used as a file name, which would have landed in ok itself.
  EXPECT_FALSE(fs::exists(dir.Path() / "escape.jpg"));
  EXPECT_FALSE(fs::exists(dir.Path() / "ok" / "escape.jpg"));
}

TEST(DesktopShare, WritesARealPngAndOpensItAsOneArgument) {
  engine::testing::TempFolder dir("kelvorn-share");
  const fs::path opener = dir.Path() / "opener";
  const fs::path report = dir.Path() / "report";
  kelvorn::testing::WriteRecordingOpener(opener, report);
  // The space and semicolon would split this path if it passed through a shell, so it shows
  // whether the opener gets the path as a single argument.
  const fs::path folder = dir.Path() / "share; touch PWNED";

  auto image = std::make_shared<engine::Texture>(4, 2, engine::TextureFormat::RGB8);
  image->Fill(engine::Color{0, 0, 1, 1});
  // One red corner on blue tells the layouts apart: a mirrored image or swapped colour channels
  // would change what is read back at (0, 0).
  image->SetPixel(0, 0, engine::Color{1, 0, 0, 1});
  DesktopShareSheet sheet(folder, opener.string());
  std::vector<std::pair<ShareResult, std::string>> answers;
  sheet.Open({image, "Image.png", "", "", [&](ShareResult r, const std::string& app) { answers.emplace_back(r, app); }});

  // The answer is checked without waiting, so Open has to call back before it returns.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].first, ShareResult::Shared);
  // The application is reported by the opener's file name, without its folder.
  EXPECT_EQ(answers[0].second, "opener");
  const fs::path png = folder / "Image.png";
  EXPECT_EQ(sheet.lastFile(), png);
  auto bytes = ReadAll(png);
  std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
  // The kind is judged from the bytes, so a file that merely ends in .png would not pass.
  ASSERT_EQ(engine::SniffImage(raw), engine::ImageKind::Png);
  auto back = engine::DecodeImage(raw);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 4);
  EXPECT_EQ(back->height(), 2);
  EXPECT_EQ(back->GetPixel(0, 0), (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(back->GetPixel(3, 1), (engine::Color{0, 0, 1, 1}));

  // The opener runs as a separate process and may finish after Open has returned, so its report
  // has to be waited for.
  ASSERT_TRUE(WaitForReport(report)) << "the opener never ran";
  // The report holds the number of arguments, each one in brackets and a closing line, so a path
  // cut at its spaces would give a higher count and more brackets.
  EXPECT_EQ(ReadAll(report), "1\n[" + png.string() + "]\ndone\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "PWNED"));
}

TEST(DesktopShare, FailuresAnswerNotSharedWithTheCauseInTheLog) {
  engine::testing::TempFolder dir("kelvorn-share-bad");
  auto image = std::make_shared<engine::Texture>(2, 2);
  std::ofstream(dir.Path() / "file") << "x";
  // Each row spoils one thing and keeps the rest usable, so the logged words can be tied to that
  // cause. The program "true" starts and succeeds, which leaves the folder, the picture or the
  // name as the reason.
  struct Case {
    const char* what;
    fs::path folder;
    std::string program;
    engine::TexturePtr image;
    std::string fileName;
    const char* logged;
  } cases[] = {
      {"no opener", dir.Path() / "s1", (dir.Path() / "no-such-opener").string(), image, "Image.png", "cannot start"},
      {"folder blocked by a file", dir.Path() / "file", "true", image, "Image.png", "cannot write"},
      {"no picture", dir.Path() / "s2", "true", nullptr, "Image.png", "nothing to share"},
      {"a path for a name", dir.Path() / "s3", "true", image, "../Image.png", "nothing to share"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::LogCapture log;
    DesktopShareSheet sheet(c.folder, c.program);
    int calls = 0;
    sheet.Open({c.image, c.fileName, "", "", [&](ShareResult r, const std::string& app) {
                  ++calls;
                  EXPECT_EQ(r, ShareResult::NotShared);
                  EXPECT_EQ(app, "");
                }});
    // A failure still answers exactly once, so a caller waiting for the callback is not left
    // hanging.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.logged));
  }
  // The last case's ../Image.png, taken from s3, would have been written here.
  EXPECT_FALSE(fs::exists(dir.Path() / "Image.png"));
}

TEST(LoggingShare, WritesThePngAndLogsWhereInsteadOfOpeningIt) {
  engine::testing::TempFolder dir("kelvorn-share-log");
  auto image = std::make_shared<engine::Texture>(3, 3);
  image->Fill(engine::Color{0, 1, 0, 1});
  LoggingShareSheet sheet(dir.Path());
  engine::LogCapture log;
  std::string answered;
  sheet.Open({image, "Image.png", "", "", [&](ShareResult r, const std::string& app) {
                answered = std::string(NameOf(r)) + "/" + app;
              }});
  // With no real application to name, the answer gives "log" in its place and counts as shared.
  EXPECT_EQ(answered, "Shared/log");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, (dir.Path() / "Image.png").string() + " is ready to share"));
  auto back = engine::LoadImageFile((dir.Path() / "Image.png").string());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetPixel(1, 1), (engine::Color{0, 1, 0, 1}));

  // The same sheet is used again without a picture. The answer changes to NotShared with an empty
  // application name, so nothing is carried over from the first share.
  sheet.Open({nullptr, "Image.png", "", "", [&](ShareResult r, const std::string& app) {
                answered = std::string(NameOf(r)) + "/" + app;
              }});
  EXPECT_EQ(answered, "NotShared/");
}
