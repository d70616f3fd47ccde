/*
 * Builds a small asset folder on disk for each test, points Resources at it and checks what
 * loading returns, shares, logs and refuses. Resources is used through static calls, so its root
 * and cache belong to the whole process; the fixture therefore sets the root after writing the
 * files and drops it before deleting them. Tests that count messages start a LogCapture before the
 * calls they count, and repeat those calls to show that a failure is reported once. Templates are
 * tested without the folder, since they are builders registered in code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/BrowserBuild.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ImageCodec.h"
#include "engine/resources/Resources.h"
#include "tests/engine/audio/WavTestSupport.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary, so the file is flushed and closed at the end of this statement and
  // is complete before anything tries to load it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

// The size is what tells the pictures apart in the tests; the fill is the same for all.
std::vector<std::uint8_t> Picture(int width, int height) {
  Texture t(width, height);
  t.Fill({0.2f, 0.4f, 0.6f, 1.0f});
  return EncodePng(t);
}

// An asset folder inside a scratch folder; beside it, outside the root, a
// file that paths from data must never reach.
class ResourcesTest : public ::testing::Test {
 protected:
  fs::path scratch = fs::temp_directory_path() / ("kelvorn-res-" + kelvorn::test::ProcessTag());
  // Built from scratch, so it must stay declared after it: members are initialised in the order
  // they are declared.
  fs::path root = scratch / "assets";

  void SetUp() override {
    // A run that was cut short never reached TearDown, and its files could make a missing resource
    // seem present.
    fs::remove_all(scratch);
    // 2205 samples last the 0.1 seconds expected below, which makes the rate 22050 a second.
    Write(root / "Audio/Seal_English.wav", wavtest::Wav(std::vector<std::int16_t>(2205, 1000)));
    // Begins like a WAV file but ends after six bytes, so it is found and opened, and fails only
    // when it is decoded.
    Write(root / "Audio/Broken.wav", {'R', 'I', 'F', 'F', 'n', 'o'});
    Write(root / "Ryby/Seal.png", Picture(4, 2));
    Write(root / "Ryby/Crab.jpg", EncodeJpeg(Texture(3, 5, TextureFormat::RGB8)));
    // The same path with two extensions and different sizes: a width of 7 means the PNG was
    // chosen, 1 the JPEG.
    Write(root / "Ryby/Both.png", Picture(7, 7));
    Write(root / "Ryby/Both.jpg", EncodeJpeg(Texture(1, 1, TextureFormat::RGB8)));
    // A real, readable clip just outside the root. If "../secret" were followed it would load, so
    // a null result shows that the path was refused and not that the file was missing.
    Write(scratch / "secret.wav", wavtest::Wav({1, 2, 3}));
    Resources::SetAssetRoot(root);
  }
  void TearDown() override {
    // An empty path takes back the explicit root, so the next user of Resources does not point at
    // a deleted folder.
    Resources::SetAssetRoot({});
    fs::remove_all(scratch);
  }
};

TEST_F(ResourcesTest, LoadsClipsAndPicturesByPathWithoutExtension) {
  auto clip = Resources::LoadAudioClip("Audio/Seal_English");
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name(), "Seal_English");
  EXPECT_DOUBLE_EQ(clip->length(), 0.1);

  auto png = Resources::LoadTexture("Ryby/Seal");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width(), 4);
  auto jpg = Resources::LoadTexture("Ryby/Crab");
  ASSERT_TRUE(jpg) << "a picture may be a JPEG";
  EXPECT_EQ(jpg->height(), 5);
  EXPECT_EQ(Resources::LoadTexture("Ryby/Both")->width(), 7) << "PNG before JPEG";
}

TEST_F(ResourcesTest, CachesByFileUntilClearedOrTheFolderChanges) {
  // This clip stays in use to the end of the test, so a newly loaded one cannot take over its
  // address and pass for the same clip.
  auto first = Resources::LoadAudioClip("Audio/Seal_English");
  EXPECT_EQ(Resources::LoadAudioClip("Audio/Seal_English"), first) << "one copy, shared";
  EXPECT_EQ(Resources::LoadTexture("Ryby/Seal"), Resources::LoadTexture("Ryby/Seal"));

  Resources::ClearCache();
  EXPECT_NE(Resources::LoadAudioClip("Audio/Seal_English"), first);

  // Another folder with a file of the same path serves its own file.
  fs::path other = scratch / "other";
  Write(other / "Audio/Seal_English.wav", wavtest::Wav(std::vector<std::int16_t>(22050)));
  // The cache is not cleared here: changing the folder must be enough. The old file would give 0.1
  // seconds, the new one gives 22050 / 22050 = 1.
  Resources::SetAssetRoot(other);
  EXPECT_DOUBLE_EQ(Resources::LoadAudioClip("Audio/Seal_English")->length(), 1.0);
}

TEST_F(ResourcesTest, AMissingResourceIsNullWithOneWarningPerPath) {
  LogCapture log;
  // Three rounds ask for each path three times, yet the totals below are one message a path and
  // two warnings in all.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Resources::LoadAudioClip("Audio/Seal_Polish"), nullptr);
    EXPECT_EQ(Resources::LoadTexture("Ryby/Seal_Missing"), nullptr);
  }
  EXPECT_EQ(log.Count("Audio/Seal_Polish"), 1);
  EXPECT_EQ(log.Count("Ryby/Seal_Missing"), 1);
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 2);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);

  // The file appearing later is found: misses are not cached.
  Write(root / "Audio/Seal_Polish.wav", wavtest::Wav({5, 6}));
  EXPECT_NE(Resources::LoadAudioClip("Audio/Seal_Polish"), nullptr);
}

TEST_F(ResourcesTest, AnUnreadableFileIsNullWithOneError) {
  LogCapture log;
  EXPECT_EQ(Resources::LoadAudioClip("Audio/Broken"), nullptr);
  // The second attempt fails as well but adds no second error.
  EXPECT_EQ(Resources::LoadAudioClip("Audio/Broken"), nullptr);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Broken.wav")) << "names the file";
  EXPECT_TRUE(log.Contains(LogLevel::Error, "too short")) << "and why";
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheAssetFolderAreRejected) {
  struct Case {
    const char* path;
    const char* why;
  };
  const std::vector<Case> rejected = {
      {"../secret", "parent of the root, where a file really is"},
      {"Audio/../../secret", "climbs out through a folder"},
      {"Audio/..", "ends on a parent"},
      {"/etc/passwd", "absolute"},
      {"Audio\\Seal_English", "backslash"},
      {"C:/Audio/Seal_English", "drive letter"},
      {"Audio//Seal_English", "empty segment"},
      {"./Audio/Seal_English", "dot segment"},
      {"Audio/", "trailing slash"},
      {"", "empty"},
  };
  LogCapture log;
  for (const auto& c : rejected) {
    EXPECT_FALSE(Resources::IsSafePath(c.path)) << c.why;
    EXPECT_EQ(Resources::LoadAudioClip(c.path), nullptr) << c.why;
    EXPECT_EQ(Resources::LoadTexture(c.path), nullptr) << c.why;
    // Looking a file up is checked as well as loading it, so a caller that only wants the location
    // cannot get round the rule.
    EXPECT_FALSE(Resources::FindFile(c.path, {".wav"})) << c.why;
  }
  // Ten paths, each refused once as a clip and once as a picture, make 20 errors.
  EXPECT_EQ(log.CountLevel(LogLevel::Error), int(2 * rejected.size())) << "each rejection said once per kind";
  EXPECT_TRUE(log.Contains(LogLevel::Error, "rejected: '../secret'"));

  // The length is given because a string made from a plain literal would stop at the NUL: 18
  // characters, the NUL and ".png" make 23.
  std::string nul("Audio/Seal_English\0.png", 23);
  EXPECT_FALSE(Resources::IsSafePath(nul)) << "an embedded NUL would cut the path short";
  // The last path has two dots inside a name. Only a whole segment of dots is refused, so a plain
  // search for ".." would be too strict.
  for (const char* ok : {"Audio/Seal_English", "IdleAnimals/Seal", "Audio/Music/Ocean1", "a..b/c.d"})
    EXPECT_TRUE(Resources::IsSafePath(ok)) << ok;
  // Extensions are tried in turn: there is no .mp4 file here, so the search goes on to .wav.
  EXPECT_EQ(Resources::FindFile("Audio/Seal_English", {".mp4", ".wav"}), root / "Audio/Seal_English.wav");
}

TEST_F(ResourcesTest, TheEnvironmentChoosesTheDefaultFolder) {
  const char* before = std::getenv("KELVORN_ASSET_DIR");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
  // the variable.
  const std::string saved = before ? before : "";
  ::setenv("KELVORN_ASSET_DIR", (scratch / "from-env").c_str(), 1);
  EXPECT_EQ(Resources::assetRoot(), root) << "an explicit folder wins";
  // With the explicit folder gone the variable decides, even though it was set while that folder
  // was still in force. The folder it names need not exist, since only the path is compared.
  Resources::SetAssetRoot({});
  EXPECT_EQ(Resources::assetRoot(), scratch / "from-env");
  ::unsetenv("KELVORN_ASSET_DIR");
  EXPECT_FALSE(Resources::assetRoot().empty()) << "the build's folder";
  EXPECT_NE(Resources::assetRoot(), scratch / "from-env");
  // If the variable was not set before, the unsetenv above has already restored that state.
  if (before) ::setenv("KELVORN_ASSET_DIR", saved.c_str(), 1);
}

TEST(ResourcesTemplates, InstantiateRegisteredBuildersByPath) {
  Runtime rt;
  Resources::RegisterTemplate("InteractedAnimals/Seal", [](Runtime& r) {
    auto& root = r.CreateObject("Seal");
    // The net is made a child inside the builder, so finding it under the returned object shows
    // that the whole tree was built, not just its root.
    r.CreateObject("Net", &root);
    return &root;
  });
  EXPECT_TRUE(Resources::HasTemplate("InteractedAnimals/Seal"));
  auto& parent = rt.CreateObject("Stage");
  SceneObject* seal = Resources::Instantiate("InteractedAnimals/Seal", {1, 2, 3}, Quat{}, &parent);
  ASSERT_TRUE(seal);
  EXPECT_EQ(seal->parent(), &parent);
  EXPECT_EQ(seal->position(), (Vec3{1, 2, 3}));
  EXPECT_TRUE(seal->FindChild("Net"));

  // Started after the successful call, so only the failures below are counted.
  LogCapture log;
  // The first path is well formed but has no builder, which is a warning; the second climbs out,
  // which is an error. Asking twice must not double either.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Resources::Instantiate("InteractedAnimals/Walrus"), nullptr);
    EXPECT_EQ(Resources::Instantiate("../InteractedAnimals/Seal"), nullptr);
  }
  EXPECT_EQ(log.Count("InteractedAnimals/Walrus"), 1) << "one warning, and no second error from the runtime";
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1);
  EXPECT_EQ(log.CountLevel(LogLevel::Error), 1) << "the escaping path";
  Resources::ClearCache();
}

}  // namespace
