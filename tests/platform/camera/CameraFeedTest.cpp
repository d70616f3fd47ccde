/*
 * Runs the camera feeds against a stepped Runtime and checks their pictures, start notifications
 * and errors. A feed is opened or played, then rt.Step delivers its picture into one live texture,
 * so most checks come after a step. The synthetic feed covers the shared rules; the webcam, file
 * and virtual feeds add their own sources. Pictures are judged by exact pixels or by decoding a QR
 * code from the texture, and failures by the feed's error text and the captured log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/ImageCodec.h"
#include "platform/camera/FeedFactory.h"
#include "platform/camera/FileFeed.h"
#include "platform/camera/PixelConvert.h"
#include "platform/camera/SyntheticFeed.h"
#include "platform/camera/VirtualCameraFeed.h"
#include "platform/camera/WebcamFeed.h"
#include "platform/qrdecode/QrDecoder.h"
#include "platform/qrdecode/QrDraw.h"

using namespace platform::camera;
using engine::Color;

namespace {

// Writes "<what>" into a journal from a component's Update, so a test can see
// where in the frame the started notification came.
class UpdateNote : public engine::Component {
 public:
  explicit UpdateNote(std::vector<std::string>* j) : _j(j) {}

 protected:
  void Update() override { _j->push_back("Update"); }

 private:
  // Borrowed from the test, so the journal must still exist whenever the runtime steps.
  std::vector<std::string>* _j;
};

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    // The process id keeps parallel test runs apart, and the counter keeps folders within one run
    // apart.
    path = std::filesystem::temp_directory_path() /
           ("kelvorn-camera-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(path);
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  static inline int counter = 0;
};

// Texture row 0 is the bottom of the picture, so the decoder is told BottomFirst. The result is
// empty when no code is found, which the hidden card test relies on.
std::optional<std::string> DecodeTexture(const engine::Texture& t) {
  return platform::qrdecode::CreateZxingDecoder()->Decode(t.data(), t.width(), t.height(),
                                                          platform::qrdecode::RowOrder::BottomFirst);
}

}  // namespace

/* ---- the rules every feed keeps (through the test double) ---- */

TEST(CameraFeed, Reports16By16UntilTheFirstPictureThenStartsOnceFromTheDeviceStage) {
  engine::Runtime rt;
  rt.RegisterScene("S", [](engine::Runtime&, engine::Scene&) {});
  rt.LoadScene("S");
  std::vector<std::string> journal;
  rt.CreateObject("note").AddComponent<UpdateNote>(&journal);

  SyntheticFeed feed;
  feed.started.AddListener([&] {
    journal.push_back("started " + std::to_string(feed.width()) + "x" + std::to_string(feed.height()));
  });
  // Setting a frame before Play changes nothing visible: the size stays 16 until a step delivers
  // the picture.
  feed.SetFrame(640, 480, Color::White());
  EXPECT_EQ(feed.width(), 16);
  feed.Play();
  EXPECT_TRUE(feed.isPlaying());
  EXPECT_EQ(feed.width(), 16) << "no picture yet";
  rt.Step(1.0 / 60);
  rt.Step(1.0 / 60);
  // Device updates come first in the frame: the listener ran before Update.
  EXPECT_EQ(journal, (std::vector<std::string>{"started 640x480", "Update", "Update"}));
  EXPECT_EQ(feed.width(), 640);
  EXPECT_EQ(feed.texture()->height(), 480);

  // A new picture while playing is no new start.
  feed.SetFrame(320, 240, Color::Black());
  rt.Step(1.0 / 60);
  // Both sizes are counted, so a second start would be caught whether it reported the old size or
  // the new one.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "started 640x480") +
                std::count(journal.begin(), journal.end(), "started 320x240"),
            1);
  EXPECT_EQ(feed.width(), 320);
}

TEST(CameraFeed, EveryStartAndRestartIsReportedAndStopGoesBackTo16) {
  engine::Runtime rt;
  SyntheticFeed feed;
  int started = 0;
  feed.started.AddListener([&] { ++started; });
  feed.SetFrame(200, 100, Color::White());
  // Taken before the first Play, so the comparison at the end spans every start, the restart and
  // the stop.
  auto texture = feed.texture();

  feed.Play();
  rt.Step(1.0 / 60);
  EXPECT_EQ(started, 1);

  // Switching sides while playing drops the size back to 16 at once, and the next step reports a
  // new start.
  EXPECT_TRUE(feed.SwitchTo(Facing::Front));  // restart
  EXPECT_EQ(feed.facing(), Facing::Front);
  EXPECT_EQ(feed.width(), 16);
  rt.Step(1.0 / 60);
  EXPECT_EQ(started, 2);

  feed.Stop();
  EXPECT_FALSE(feed.isPlaying());
  EXPECT_EQ(feed.width(), 16);
  rt.Step(1.0 / 60);
  EXPECT_EQ(started, 2) << "a stopped feed reports nothing";

  feed.Play();
  rt.Step(1.0 / 60);
  EXPECT_EQ(started, 3);
  EXPECT_EQ(feed.texture(), texture) << "the live texture is the same object throughout";
  // Play, the switch to the front and the second Play make three starts; Stop adds none.
  EXPECT_EQ(feed.startCount, 3);
}

TEST(CameraFeed, AFeedThatCannotStartSaysWhyAndDoesNotPlay) {
  engine::Runtime rt;
  engine::LogCapture log;
  SyntheticFeed feed;
  feed.failStart = true;
  feed.Play();
  EXPECT_FALSE(feed.isPlaying());
  EXPECT_FALSE(feed.error().empty());
  // The logged error has to contain the same text that error() returns.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, feed.error()));
}

TEST(CameraFeed, AFeedDestroyedBeforeItsRuntimeLeavesNoHookBehind) {
  engine::Runtime rt;
  {
    // The inner scope frees the playing feed while the runtime lives on, so the next step would
    // reach a hook left behind.
    SyntheticFeed feed;
    feed.SetFrame(32, 32, Color::White());
    feed.Play();
    rt.Step(1.0 / 60);
  }
  rt.Step(1.0 / 60);  // the hook of the freed feed must not run (ASan would see it)
  SUCCEED();
}

/* ---- webcam ---- */

TEST(WebcamFeed, NoDeviceGivesAClearErrorNotACrash) {
  engine::Runtime rt;
  struct Case {
    const char* device;
    const char* says;
  } cases[] = {
      {"/dev/video-kelvorn-none", "cannot be opened"},  // nothing there
      {"/dev/null", "is not a V4L2 video device"},      // something, but no camera
  };
  for (const auto& c : cases) {
    engine::LogCapture log;
    // OpenFeed only builds the feed, so it succeeds even for a missing device; the failure shows
    // up in Open and Play.
    auto feed = OpenFeed(std::string("webcam:") + c.device);
    ASSERT_TRUE(feed) << c.device;
    EXPECT_FALSE(feed->Open(true, Facing::Rear)) << c.device;
    feed->Play();
    rt.Step(1.0 / 60);
    EXPECT_FALSE(feed->isPlaying()) << c.device;
    EXPECT_EQ(feed->width(), 16);
    // The message must name the device as well as the reason, so both parts are searched for
    // separately.
    EXPECT_NE(feed->error().find(c.device), std::string::npos) << feed->error();
    EXPECT_NE(feed->error().find(c.says), std::string::npos) << feed->error();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.says));
    EXPECT_FALSE(feed->SetTorch(true));
    EXPECT_FALSE(feed->Focus());
    feed->Stop();  // harmless
  }
}

// Luma runs from 16 to 235 and is stretched to 0 to 255, while chroma is centred on 128. Mid grey:
// (126 - 16) * 255 / 219 is about 128. The tolerance of 2 leaves room for integer rounding.
TEST(PixelConvert, YuyvGivesBt601Colours) {
  // Two pixels per four bytes: Y0 U Y1 V.
  struct Case {
    const char* what;
    std::uint8_t y, u, v;
    int r, g, b;
  } cases[] = {
      {"black", 16, 128, 128, 0, 0, 0},
      {"white", 235, 128, 128, 255, 255, 255},
      {"mid grey", 126, 128, 128, 128, 128, 128},
      {"red", 81, 90, 240, 255, 0, 0},
      {"blue", 41, 240, 110, 0, 0, 255},
  };
  for (const auto& c : cases) {
    // Both pixels get the same luma and share one U and V, so the two RGBA results must be
    // identical.
    std::uint8_t yuyv[4] = {c.y, c.u, c.y, c.v};
    std::uint8_t rgba[8] = {};
    YuyvToRgba(yuyv, 2, 1, rgba);
    EXPECT_NEAR(rgba[0], c.r, 2) << c.what;
    EXPECT_NEAR(rgba[1], c.g, 2) << c.what;
    EXPECT_NEAR(rgba[2], c.b, 2) << c.what;
    EXPECT_EQ(rgba[3], 255);
    EXPECT_EQ(std::vector<std::uint8_t>(rgba, rgba + 4), std::vector<std::uint8_t>(rgba + 4, rgba + 8));
  }
}

TEST(PixelConvert, MjpegFramesDecodeTopRowFirst) {
  // A picture whose top half is white and bottom half black, as a camera sends it.
  engine::Texture t(64, 32);
  // Rows count from the bottom, so y >= 16 is the upper half of the picture.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) t.SetPixel(x, y, y >= 16 ? Color::White() : Color::Black());
  auto jpeg = engine::EncodeJpeg(t, 95);
  ASSERT_FALSE(jpeg.empty());
  MjpegDecoder decoder;
  std::vector<std::uint8_t> rgba;
  ASSERT_TRUE(decoder.Decode(jpeg.data(), jpeg.size(), 64, 32, rgba));
  ASSERT_EQ(rgba.size(), 64u * 32 * 4);
  // The offset is (row * 64 + column) * 4, so row 2, column 10 starts at byte 552. Rows 2 and 29
  // lie well away from the edge at the middle, and the thresholds allow for JPEG loss.
  EXPECT_GT(rgba[(2 * 64 + 10) * 4], 240) << "first row is the top: white";
  EXPECT_LT(rgba[(29 * 64 + 10) * 4], 15) << "last row is the bottom: black";

  // A failed decode, by wrong size or broken data, must leave the caller's last good picture
  // untouched.
  std::vector<std::uint8_t> kept = rgba;
  EXPECT_FALSE(decoder.Decode(jpeg.data(), jpeg.size(), 32, 32, rgba)) << "another size";
  std::vector<std::uint8_t> junk(200, 0x55);
  EXPECT_FALSE(decoder.Decode(junk.data(), junk.size(), 64, 32, rgba)) << "broken frame";
  EXPECT_EQ(rgba, kept);
}

/* ---- file feed ---- */

TEST(FileFeed, AStillPictureIsShownWithItsBottomRowFirst) {
  engine::Runtime rt;
  TempFolder dir;
  auto code = platform::qrdecode::DrawQrCode("Kx7pQ2mZr9TbW4nL", 6, 4);
  // The mark sits in the code's light margin, so the code still decodes. Only the bottom left
  // corner is red, so a flipped picture would fail the pixel check.
  code->SetPixel(0, 0, Color{1, 0, 0, 1});  // a red mark at the bottom left
  const auto file = (dir.path / "card.png").string();
  ASSERT_TRUE(engine::SavePng(*code, file));

  auto feed = OpenFeed("file:" + file);
  ASSERT_TRUE(feed->Open(true, Facing::Rear));
  int started = 0;
  feed->started.AddListener([&] { ++started; });
  feed->Play();
  rt.Step(1.0 / 60);
  rt.Step(1.0 / 60);
  // Opening first, then playing and stepping twice, still counts as a single start.
  EXPECT_EQ(started, 1);
  EXPECT_EQ(feed->width(), code->width());
  EXPECT_EQ(feed->GetPixels(0, 0, 1, 1).at(0), (Color{1, 0, 0, 1}));
  EXPECT_EQ(DecodeTexture(*feed->texture()), std::optional<std::string>("Kx7pQ2mZr9TbW4nL"));
}

// The files are written in the order b, a, c, so playing them in creation order would show red
// first and fail.
TEST(FileFeed, AFolderPlaysItsFramesInNameOrderAndLoops) {
  engine::Runtime rt;
  TempFolder dir;
  const Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const char* names[] = {"b.png", "a.png", "c.png"};  // name order: a (green), b (red), c (blue)
  for (int i = 0; i < 3; ++i) {
    engine::Texture t(8, 8);
    t.Fill(colours[i]);
    ASSERT_TRUE(engine::SavePng(t, (dir.path / names[i]).string()));
  }
  std::filesystem::create_directories(dir.path / "notes");  // not a picture: skipped

  FileFeed feed(dir.path.string(), 0.1);
  feed.Play();
  ASSERT_TRUE(feed.isPlaying());
  std::vector<Color> seen;
  for (int frame = 0; frame < 4; ++frame) {
    // Each step lasts exactly one picture time, so every step moves on by one file and the fourth
    // wraps round to a.png.
    rt.Step(0.1);
    seen.push_back(feed.GetPixels(4, 4, 1, 1).at(0));
  }
  EXPECT_EQ(seen, (std::vector<Color>{colours[1], colours[0], colours[2], colours[1]}));
}

TEST(FileFeed, AMissingPathIsAnError) {
  engine::Runtime rt;
  engine::LogCapture log;
  FileFeed feed("/nonexistent/kelvorn/picture.png");
  EXPECT_FALSE(feed.Open(true, Facing::Rear));
  feed.Play();
  EXPECT_FALSE(feed.isPlaying());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "/nonexistent/kelvorn/picture.png"));
}

// Only a.png is usable: b.jpg is text and c.png is too large. The feed must keep showing green
// without a gap, and must not log the same bad file again on later rounds.
TEST(FileFeed, ABadPictureIsReportedOnceAndSkippedFromThenOn) {
  engine::Runtime rt;
  TempFolder dir;
  engine::Texture green(8, 8);
  green.Fill({0, 1, 0, 1});
  ASSERT_TRUE(engine::SavePng(green, (dir.path / "a.png").string()));
  { std::ofstream(dir.path / "b.jpg") << "not a picture at all"; }
  engine::Texture big(40, 40);  // fine as a picture, over this feed's pixel limit
  big.Fill({1, 0, 0, 1});
  ASSERT_TRUE(engine::SavePng(big, (dir.path / "c.png").string()));

  engine::LogCapture log;
  // The limit is 1000 pixels: 8 * 8 = 64 passes, while 40 * 40 = 1600 does not.
  FileFeed feed(dir.path.string(), 0.1, engine::ImageLimits{1000});
  feed.Play();
  // Thirty steps would visit each of the three files ten times if none were dropped, so a report
  // per visit would show up in the counts.
  for (int frame = 0; frame < 30; ++frame) {
    rt.Step(0.1);
    EXPECT_EQ(feed.GetPixels(4, 4, 1, 1).at(0), (Color{0, 1, 0, 1})) << "frame " << frame;
  }
  EXPECT_EQ(log.Count("b.jpg cannot be used"), 1);
  EXPECT_EQ(log.Count("c.png cannot be used"), 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "over the limit"));
}

TEST(FileFeed, AStillPictureThatFailsIsReportedOnce) {
  engine::Runtime rt;
  TempFolder dir;
  // The file begins with a real PNG signature, so it looks like a PNG at first and fails only when
  // the rest is read.
  const auto file = (dir.path / "broken.png").string();
  { std::ofstream(file) << "\x89PNG\r\n\x1a\n and then nothing"; }
  engine::LogCapture log;
  FileFeed feed(file);
  feed.Play();
  for (int frame = 0; frame < 20; ++frame) rt.Step(1.0 / 30);
  // No picture ever arrived, so the feed keeps its unstarted size through all twenty steps.
  EXPECT_EQ(feed.width(), FrameFeed::kUnstartedSide);
  EXPECT_EQ(log.Count("broken.png cannot be used"), 1);
  EXPECT_NE(feed.error().find("broken.png"), std::string::npos);
}

TEST(FileFeed, ALargePictureIsScaledOnceWhenLoadedAndStillReads) {
  engine::Runtime rt;
  TempFolder dir;
  auto code = platform::qrdecode::DrawQrCode("Kx7pQ2mZr9TbW4nL", 24, 4);  // about 700 pixels a side
  const int side = code->width();
  const auto file = (dir.path / "large.png").string();
  ASSERT_TRUE(engine::SavePng(*code, file));

  // The last argument limits the longer side to 200 pixels; the empty braces keep the default
  // image limits.
  FileFeed feed(file, 1.0 / 30, {}, 200);
  feed.Play();
  rt.Step(1.0 / 30);
  // Makes sure the source is more than twice the target size, so the feed really had to shrink it.
  ASSERT_GT(side, 400);
  EXPECT_EQ(feed.width(), 200);
  EXPECT_EQ(feed.height(), 200);
  // Read after the first step, when the picture is already in. A reload or a second scaling would
  // write to the texture again and change its version.
  const auto version = feed.texture()->version();
  for (int frame = 0; frame < 10; ++frame) rt.Step(1.0 / 30);
  EXPECT_EQ(feed.texture()->version(), version) << "a still picture is loaded and scaled once";
  EXPECT_EQ(DecodeTexture(*feed.texture()), std::optional<std::string>("Kx7pQ2mZr9TbW4nL"));
}

// Reducing 64 x 32 to a longer side of 16 gives 16 x 8, so each result pixel covers a 4 x 4 block
// with two black and two white columns. Their mean is 0.5, whereas picking a single source pixel
// would give pure black or white.
TEST(FileFeed, ScalingAveragesTheCoveredPixels) {
  engine::Runtime rt;
  TempFolder dir;
  engine::Texture stripes(64, 32, engine::TextureFormat::RGB8);  // one-pixel black and white columns
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) stripes.SetPixel(x, y, x % 2 ? Color::White() : Color::Black());
  stripes.SetPixel(0, 0, Color::Black());
  const auto file = (dir.path / "stripes.png").string();
  ASSERT_TRUE(engine::SavePng(stripes, file));
  FileFeed feed(file, 1.0 / 30, {}, 16);
  feed.Play();
  rt.Step(1.0 / 30);
  ASSERT_EQ(feed.width(), 16);
  ASSERT_EQ(feed.height(), 8);
  const auto grey = feed.texture()->GetPixel(5, 3);
  // An 8-bit channel cannot hold 0.5 exactly: 127 / 255 is 0.498 and 128 / 255 is 0.502, both
  // inside the tolerance.
  EXPECT_NEAR(grey.r, 0.5f, 0.01f);
  EXPECT_EQ(grey.a, 1.0f);
}

/* ---- virtual feed ---- */

TEST(VirtualCameraFeed, HeldCodesDecodeInCameraLikePoses) {
  engine::Runtime rt;
  VirtualCameraFeed feed;
  feed.Play();
  struct Case {
    const char* what;
    const char* code;
    CardSettings s;
  } cases[] = {
      {"straight on", "Kx7pQ2mZr9TbW4nL", {}},
      {"off centre", "Ab3dEf5gHi7jKl9M", {.x = 120, .y = -60}},
      {"farther away", "Zz0yXw1vUt2sRq3P", {.distance = 1.7f}},
      {"closer", "mN4bV5cX6zL7kJ8h", {.distance = 0.75f}},
      {"turned 30 degrees", "Q1w2E3r4T5y6U7i8", {.rotation = 30}},
      {"upside down", "Kx7pQ2mZr9TbW4nL", {.rotation = 180}},
      {"tilted away", "Ab3dEf5gHi7jKl9M", {.tiltX = 30}},
      {"tilted sideways and turned", "Zz0yXw1vUt2sRq3P", {.rotation = -20, .tiltY = 25}},
      {"slightly out of focus", "mN4bV5cX6zL7kJ8h", {.blur = 1.5f}},
      {"grainy", "Q1w2E3r4T5y6U7i8", {.noise = 0.05f}},
      {"dim and flat", "Kx7pQ2mZr9TbW4nL", {.brightness = -0.15f, .contrast = 0.5f}},
      {"printed light on dark", "Ab3dEf5gHi7jKl9M", {.inverted = true}},
  };
  // One feed runs through all the cases, and neighbouring cases carry different codes, so a
  // picture left over from the previous case would decode to the wrong text.
  for (const auto& c : cases) {
    feed.SetSettings(c.s);
    feed.Show(c.code, "Seal");
    rt.Step(1.0 / 60);
    ASSERT_EQ(feed.width(), 1280);
    ASSERT_EQ(feed.height(), 720);
    EXPECT_EQ(DecodeTexture(*feed.texture()), std::optional<std::string>(c.code)) << c.what;
  }
  // Hiding the card must clear it from the next picture as well as from shownText().
  feed.Hide();
  rt.Step(1.0 / 60);
  EXPECT_EQ(DecodeTexture(*feed.texture()), std::nullopt) << "only the table";
  EXPECT_FALSE(feed.shownText());
}

TEST(VirtualCameraFeed, TheCardLiesUprightNotMirrored) {
  // Straight on at distance 1 the code with its margin (264 card texels)
  // spans 360 pixels, so a module is 8 * 360 / 264 pixels. The finder
  // patterns must be top left, top right and bottom left as printed, which
  // no turn or mirror of the picture but the identity keeps.
  engine::Texture out(1280, 720);
  auto card = DrawCodeCard("Kx7pQ2mZr9TbW4nL", "Seal");
  DrawTableScene(out, 1280, 720, card.get(), {});
  // About 10.9 pixels per module, so a sample at a module's centre has roughly five pixels to
  // spare on each side, and cutting coordinates to whole pixels does no harm.
  const float m = 8 * 360.0f / 264;
  auto dark = [&](float x, float y) { return out.GetPixel(int(x), int(y)).r < 0.4f; };
  // centre dark, the light ring two modules out, the dark ring three out
  auto finder = [&](float x, float y) {
    // A finder is seven modules wide: a dark core of three, a light ring and a dark ring. Offsets
    // of two and three modules therefore land in the middle of the rings.
    return dark(x, y) && !dark(x + 2 * m, y) && !dark(x - 2 * m, y) && dark(x + 3 * m, y) && dark(x - 3 * m, y);
  };
  // Card centre at the picture centre; the caption strip (44 texels) is under
  // the code, so the code centre sits 22 texels above it.
  const float codeX = 640, codeY = 360 + 22 * 360.0f / 264;
  // The code centre is at texel 132 of 264. A finder centre is 7.5 modules of 8 texels in from the
  // edge, four of margin and half of seven, which is 60. The 72 texels between them are about 98
  // pixels.
  const float d = (132 - 60) * 360.0f / 264;  // code centre to a finder centre
  EXPECT_TRUE(finder(codeX - d, codeY + d)) << "top left";
  EXPECT_TRUE(finder(codeX + d, codeY + d)) << "top right";
  EXPECT_TRUE(finder(codeX - d, codeY - d)) << "bottom left";
  // The missing fourth finder is what tells the printed position from a quarter or half turn.
  EXPECT_FALSE(finder(codeX + d, codeY - d)) << "bottom right holds no finder";
}

/* ---- factory ---- */

TEST(FeedFactory, OpensByKindAndTheGameUsesTheProvider) {
  engine::LogCapture log;
  // The cast gives null both for a feed of another type and for no feed at all, so either makes
  // the check fail.
  EXPECT_TRUE(std::dynamic_pointer_cast<VirtualCameraFeed>(OpenFeed("virtual")));
  EXPECT_TRUE(std::dynamic_pointer_cast<FileFeed>(OpenFeed("file:/tmp/x.png")));
  auto cam = std::dynamic_pointer_cast<WebcamFeed>(OpenFeed("webcam:/dev/video3"));
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->device(), "/dev/video3");
  // Without a device after the kind, the first video device is used.
  EXPECT_EQ(std::dynamic_pointer_cast<WebcamFeed>(OpenFeed("webcam"))->device(), "/dev/video0");
  // An unknown kind gives no feed, and the log names the whole spec that was refused.
  EXPECT_EQ(OpenFeed("telescope:1"), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "telescope:1"));

  auto mine = std::make_shared<SyntheticFeed>();
  {
    // While this object lives, CreateDeviceFeed takes its feed from the given function, so a test
    // can hand its own double to code that asks for the device camera.
    ScopedFeedFactory scoped([&] { return mine; });
    EXPECT_EQ(CreateDeviceFeed(), mine);
  }
  // The default spec outlives this test, so it is saved and put back for the tests that follow.
  // The check in between is an EXPECT, which does not return early, so the restore runs even when
  // it fails.
  const std::string before = DefaultFeedSpec();
  SetDefaultFeedSpec("virtual");
  EXPECT_TRUE(std::dynamic_pointer_cast<VirtualCameraFeed>(CreateDeviceFeed()));
  SetDefaultFeedSpec(before);
}
