// Photos on the AR screen, drawn by the real renderer: what the picture
// holds (the bottom bar and the guide bubble are not in it, everything else
// is), the working file and the gallery after two photos, the gallery's
// time-stamped name, the bubble back in place after closing, the share's
// log line, and a gallery that cannot be written losing nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/prefs/TempFolder.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "game/encounter/TakePhotoController.h"
#include "game/encounter/WhaleBubbleController.h"
#include "platform/os/Gallery.h"
#include "platform/os/Share.h"
#include "platform/os/WallClock.h"
#include "support/ScopedEnvironment.h"

using namespace kelvorn;
namespace fs = std::filesystem;
using engine::Color;
using engine::Runtime;
using engine::SceneObject;
using engine::Vec2;

namespace {

// A power of two, so adding it up frame after frame brings no rounding error into the simulated
// time.
constexpr double kFrame = 1.0 / 64;
// The pixel positions probed in the tests follow from this size, with y counted upwards: 60 is
// half the width, 190 the middle of a 20-high bar at the top, and 10 the middle of one at the
// bottom. Changing either number means working out the probes again.
constexpr int kW = 120, kH = 200;
// 2024-03-03 14:05:09 UTC; the tests run in UTC.
constexpr std::int64_t kPhotoMs = 1709474709000;

// Channels are 0, 0.5 or 1, so two of these colours differ by at least 0.5 somewhere. That is far
// beyond the tolerance in Near, so one cannot be taken for another.
constexpr Color kPanel{0.5f, 0.5f, 0.5f, 1}, kTopBar{1, 0, 0, 1}, kBottomBar{0, 0, 1, 1}, kBubble{0, 1, 0, 1};

// JPEG is lossy: a colour is "the same" within a few steps.
bool Near(Color a, Color b) {
  // Each channel may be off by just under 0.12, about 30 of 255 levels. Alpha is not compared,
  // because JPEG stores none.
  return std::abs(a.r - b.r) < 0.12f && std::abs(a.g - b.g) < 0.12f && std::abs(a.b - b.b) < 0.12f;
}

// The position is an offset from the anchor point, which is given as a fraction of the parent. The
// Image is returned so that callers can go on through object() to add a Button or a controller to
// the same object.
engine::ui::Image& Box(Runtime& r, SceneObject* parent, const char* name, Color c, Vec2 anchor, Vec2 pos, Vec2 size) {
  auto& o = r.CreateObject(name, parent);
  o.AddComponent<engine::ui::RectTransform>().Place(anchor, pos, size);
  auto& image = o.AddComponent<engine::ui::Image>();
  image.color = c;
  return image;
}

// Members are destroyed in reverse order, so the runtime goes first, while the fake gallery, clock
// and share sheet are still installed. Moving rt above the scoped members would let the scene
// outlive them.
struct ArPhoto : ::testing::Test {
  kelvorn::testing::ScopedEnvironment env;
  engine::testing::TempFolder dir{"kelvorn-ar-photo"};
  // The fixture keeps its own pointer besides the one given to scopedGallery, so a test can read
  // what was saved after the photo.
  std::shared_ptr<platform::os::RecordingGallerySaver> gallery = std::make_shared<platform::os::RecordingGallerySaver>();
  std::shared_ptr<platform::os::FakeWallClock> clock = std::make_shared<platform::os::FakeWallClock>(kPhotoMs);
  // The answer given here, result and chosen app, is what the share test expects to find again in
  // the log line.
  std::shared_ptr<platform::os::RecordingShareSheet> sheet = std::make_shared<platform::os::RecordingShareSheet>(
      platform::os::ShareResult::Shared, "Messenger");
  platform::os::ScopedGallery scopedGallery{gallery};
  platform::os::ScopedClock scopedClock{clock};
  platform::os::ScopedShareSheet scopedSheet{sheet};
  Runtime rt;
  // This pointer and those below point into objects owned by the runtime's scene, so the fixture
  // must not delete them.
  ArScreenPhoto* photo = nullptr;
  engine::ui::Button *take = nullptr, *share = nullptr, *close = nullptr;
  SceneObject *popup = nullptr, *bottomBar = nullptr;
  engine::ui::RectTransform* bubbleRect = nullptr;

  // Time zone, data folder and screen size are set before the first object is created, so the
  // components meet them from their first callback on.
  void SetUp() override {
    // The expected gallery names contain a time of day. The call to tzset makes the C library read
    // the new TZ, so kPhotoMs gives 14-05-09 whatever zone the machine is in.
    env.Set("TZ", "UTC0");
    ::tzset();
    // One level below the temporary folder, which keeps the working file apart from the Pictures
    // entry that the unwritable-gallery test puts beside it.
    platform::os::SetDataFolder(dir.Path() / "data");
    engine::Screen::SetSize(kW, kH);
    auto& canvas = rt.CreateObject("Canvas").AddComponent<engine::ui::Canvas>();
    // The tree is built and the controller's fields are filled inside this one call, ahead of the
    // first Step, in which Start runs.
    SceneObject* root = rt.Instantiate(
        [&](Runtime& r) {
          auto& screen = r.CreateObject("SeeInAr");
          screen.AddComponent<engine::ui::RectTransform>().Stretch();
          // Covers the whole screen behind the other boxes. Where a bar or the bubble is hidden
          // for the photo, this grey is what must show through, hence the kPanel expectations.
          Box(r, &screen, "Panel", kPanel, {0.5f, 0.5f}, {0, 0}, {kW, kH});
          // Centred 10 below the top edge and 20 high, so it fills y from 180 to 200 and the probe
          // at (60, 190) is in its middle.
          Box(r, &screen, "TopBar", kTopBar, {0.5f, 1}, {0, -10}, {kW, 20});
          auto& bar = Box(r, &screen, "BottomBar", kBottomBar, {0.5f, 0}, {0, 10}, {kW, 20}).object();
          // Has the bar's own colour and sits at its centre. The probe at (60, 10) falls on the
          // button and still reads kBottomBar.
          auto& takeImage = Box(r, &bar, "TakePhoto", kBottomBar, {0.5f, 0.5f}, {0, 0}, {20, 20});
          auto& takeBtn = takeImage.object().AddComponent<engine::ui::Button>();
          // The centre is (60 + 30, 100) = (90, 100), and the box spans x 75 to 105 and y 85 to
          // 115. A probe at (10, 100) is therefore clear of it.
          auto& bubble = Box(r, &screen, "WhaleBubble", kBubble, {0.5f, 0.5f}, {30, 0}, {30, 30}).object();
          auto& bubbleController = bubble.AddComponent<WhaleBubbleController>();

          auto& pop = r.CreateObject("TakenImagePopUp", &screen);
          pop.AddComponent<engine::ui::RectTransform>().Stretch();
          auto& view = r.CreateObject("TakenImageView", &pop);
          view.AddComponent<engine::ui::RectTransform>().Place({0.5f, 0.5f}, {0, 0}, {60, 60});
          // The height follows the width here. With a width of 60 and the ratio 120 / 200 = 0.6,
          // the view becomes 60 / 0.6 = 100 high, the portrait shape of the screen.
          view.AddComponent<engine::ui::AspectRatioFitter>().aspectMode = engine::ui::AspectMode::WidthControlsHeight;
          auto& raw = r.CreateObject("TakenRawImage", &view);
          raw.AddComponent<engine::ui::RectTransform>().Stretch();
          raw.AddComponent<engine::ui::RawImage>();
          auto& shareBtn = Box(r, &pop, "Share", kPanel, {0, 0}, {10, 10}, {10, 10}).object().AddComponent<engine::ui::Button>();
          auto& closeBtn = Box(r, &pop, "Close", kPanel, {1, 1}, {-10, -10}, {10, 10}).object().AddComponent<engine::ui::Button>();
          // Starts hidden, so finding it active later proves that taking a photo opened it.
          pop.SetActive(false);

          // Added last, when the objects its fields refer to exist.
          auto& c = screen.AddComponent<ArScreenPhoto>();
          c.takePhotoBTN = &takeBtn;
          c.takenRawImage = &raw;
          c.takenImageView = &view;
          c.takenImagePopUp = &pop;
          c.shareBTN = &shareBtn;
          c.closeTakenImagePopUpBtn = &closeBtn;
          c.bottomBar = &bar;
          c.whaleBubbleController = &bubbleController;
          return &screen;
        },
        &canvas.object());
    photo = root->GetComponent<ArScreenPhoto>();
    take = root->FindChild("BottomBar")->FindChild("TakePhoto")->GetComponent<engine::ui::Button>();
    // The popup is inactive at this point and is still found by name, as are the buttons below it.
    popup = root->FindChild("TakenImagePopUp");
    share = popup->FindChild("Share")->GetComponent<engine::ui::Button>();
    close = popup->FindChild("Close")->GetComponent<engine::ui::Button>();
    bottomBar = root->FindChild("BottomBar");
    bubbleRect = root->FindChild("WhaleBubble")->GetComponent<engine::ui::RectTransform>();
    rt.Step(kFrame);  // Start: the bubble records its resting place
  }
  // The data folder, the screen size and TZ belong to the whole process, so they are put back for
  // the tests that follow. This runs before the members are destroyed, with the runtime still
  // alive.
  void TearDown() override {
    platform::os::SetDataFolder({});
    engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
    env.Unset("TZ");
    ::tzset();
  }

  // Raising the click event only starts the work, since the grab comes at the end of a frame. The
  // 0.1 s is a little over six frames (0.1 * 64 = 6.4), enough for the grab, the saving and the
  // popup.
  void TakePhoto() {
    take->onClick.Invoke();
    rt.RunFor(0.1, kFrame);
  }
  // The name is fixed, so a new photo replaces the one before it. It has no extension, which is
  // why the tests tell the format from the bytes.
  fs::path WorkingFile() const { return dir.Path() / "data" / "Kelvorn AR Galeria"; }
};

}  // namespace

// Follows one photo from the visible screen through the texture, the file and the popup to
// closing. The probes before and after matter as much as those on the photo: without them a bar
// that was never drawn would pass as hidden.
TEST_F(ArPhoto, ThePictureLeavesOutTheBottomBarAndBubbleAndTheBubbleComesBackWhereItWas) {
  // Read after the first Step, so this is the place the bubble recorded in Start and has to return
  // to.
  const Vec2 resting = bubbleRect->anchoredPosition;
  // Before: all four are on screen.
  {
    // The reference stays inside this block, so nothing reads it once later frames have been
    // drawn.
    const auto& screen = engine::Renderer::Of(rt).ReadScreen();
    EXPECT_TRUE(Near(screen.GetPixel(60, 10), kBottomBar));
    EXPECT_TRUE(Near(screen.GetPixel(90, 100), kBubble));
  }
  TakePhoto();
  // An assertion that stops the test, because the next line dereferences the photo.
  ASSERT_TRUE(photo->photo());
  const auto& shot = *photo->photo();
  ASSERT_EQ(shot.width(), kW);
  ASSERT_EQ(shot.height(), kH);
  EXPECT_EQ(shot.format(), engine::TextureFormat::RGB8);
  EXPECT_TRUE(Near(shot.GetPixel(60, 190), kTopBar)) << "the top bar belongs in the picture";
  EXPECT_TRUE(Near(shot.GetPixel(60, 10), kPanel)) << "the bottom bar was photographed";
  EXPECT_TRUE(Near(shot.GetPixel(90, 100), kPanel)) << "the guide bubble was photographed";
  // A control point away from the bubble: grey here shows that the panel itself was drawn and that
  // (90, 100) is not grey by accident.
  EXPECT_TRUE(Near(shot.GetPixel(10, 100), kPanel));

  // The file holds the same picture as JPEG; the popup shows it at the screen's shape.
  std::ifstream in(WorkingFile(), std::ios::binary);
  // Reads the raw bytes without skipping white space. A file that does not exist gives an empty
  // vector, which then fails the JPEG check.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(engine::SniffImage(bytes), engine::ImageKind::Jpeg);
  auto fromFile = engine::DecodeImage(bytes);
  ASSERT_TRUE(fromFile);
  EXPECT_TRUE(Near(fromFile->GetPixel(60, 190), kTopBar));
  EXPECT_TRUE(Near(fromFile->GetPixel(60, 10), kPanel));
  EXPECT_TRUE(popup->activeSelf());
  // Compared by pointer: the popup has to show the very texture that photo() returns, not another
  // with equal pixels.
  EXPECT_EQ(popup->FindChild("TakenImageView")->FindChild("TakenRawImage")->GetComponent<engine::ui::RawImage>()->texture,
            photo->photo());
  // The cast matters: 120 / 200 in integers would be 0, while the expected ratio is 0.6.
  EXPECT_FLOAT_EQ(popup->FindChild("TakenImageView")->GetComponent<engine::ui::AspectRatioFitter>()->aspectRatio,
                  float(kW) / kH);

  // The interface stays hidden while the popup is open.
  rt.RunFor(0.5, kFrame);
  // The bar is hidden by scaling it to zero and the bubble by moving it away, so neither check
  // looks at the active flag.
  EXPECT_EQ(bottomBar->localScale().x, 0);
  EXPECT_NE(bubbleRect->anchoredPosition, resting);

  close->onClick.Invoke();
  // Draws one frame with the interface restored, so that ReadScreen below sees the bar and the
  // bubble again.
  rt.Step(kFrame);
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_EQ(bubbleRect->anchoredPosition, resting);
  const auto& after = engine::Renderer::Of(rt).ReadScreen();
  EXPECT_TRUE(Near(after.GetPixel(60, 10), kBottomBar)) << "the bottom bar did not come back";
  EXPECT_TRUE(Near(after.GetPixel(90, 100), kBubble)) << "the bubble is not drawn where it was";
}

// Tells the two storage places apart: the working file holds one photo and is overwritten, while
// the gallery gains an entry for each. The changed bar colour marks which photo a file contains.
TEST_F(ArPhoto, TwoPhotosInARowKeepOnlyTheLatestAndTheGalleryGetsBothUnderTheirTimes) {
  TakePhoto();
  // Kept so that the pointer comparison below can show that the second photo is a new texture.
  const auto first = photo->photo();
  // The interface stays hidden as long as the popup is open, so the first photo is closed before
  // the next is taken.
  close->onClick.Invoke();
  rt.Step(kFrame);
  // The second photo: the top bar turns white and two seconds have passed.
  popup->parent()->FindChild("TopBar")->GetComponent<engine::ui::Image>()->color = Color::White();
  // Names are precise to the second, so the fake clock has to move for them to differ: 14:05:09
  // plus 2000 ms gives 14-05-11.
  clock->AdvanceMs(2000);
  TakePhoto();
  ASSERT_NE(photo->photo(), first);
  EXPECT_TRUE(Near(photo->photo()->GetPixel(60, 190), Color::White()));
  auto back = ArScreenPhoto::LoadTexture(WorkingFile().string());
  ASSERT_TRUE(back);
  EXPECT_TRUE(Near(back->GetPixel(60, 190), Color::White())) << "the working file holds an older photo";

  // Stops the test on a wrong count, because the lines below index both entries.
  ASSERT_EQ(gallery->saved().size(), 2u);
  EXPECT_EQ(gallery->saved()[0].album, "Kelvorn AR Galeria");
  EXPECT_EQ(gallery->saved()[0].fileName, "Kelvorn AR_Capture_2024-03-03_14-05-09.jpg");
  EXPECT_EQ(gallery->saved()[1].fileName, "Kelvorn AR_Capture_2024-03-03_14-05-11.jpg");
  for (const auto& s : gallery->saved()) EXPECT_EQ(engine::SniffImage(s.bytes), engine::ImageKind::Jpeg);
  std::ifstream in(WorkingFile(), std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // Equal bytes say more than equal pixels within a tolerance: JPEG is lossy, so encoding a
  // decoded photo again would in general give other bytes.
  EXPECT_EQ(bytes, gallery->saved()[1].bytes) << "the gallery and the working file hold different photos";
}

// No frame runs between the click and the checks, so the request and its log line must both come
// from within the click.
TEST_F(ArPhoto, ShareHandsThePhotoAsImagePngAndLogsTheResult) {
  TakePhoto();
  // Created after the photo, so the captured lines start with those of the share.
  engine::LogCapture log;
  share->onClick.Invoke();
  ASSERT_EQ(sheet->requests().size(), 1u);
  const auto& request = sheet->requests()[0];
  // The sheet receives the texture itself together with a PNG name, not the path of the JPEG
  // working file.
  EXPECT_EQ(request.image, photo->photo());
  EXPECT_EQ(request.fileName, "Image.png");
  EXPECT_EQ(request.subject, "");
  EXPECT_EQ(request.text, "");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Share result: Shared, selected app: Messenger"));
}

TEST_F(ArPhoto, AnUnwritableGalleryLosesNothingAndTheLogSaysWhy) {
  // A file where the pictures folder should be.
  std::ofstream(dir.Path() / "Pictures") << "x";
  // Replaces the recording gallery for this test. The root it is given is a regular file, so no
  // album folder can be made below it. Unlike a folder with its write permission removed, this
  // also fails when the tests run as root.
  platform::os::ScopedGallery real(std::make_shared<platform::os::FolderGallerySaver>(dir.Path() / "Pictures"));
  engine::LogCapture log;
  TakePhoto();
  // The error has to name the full album path, not just report that saving failed.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, (dir.Path() / "Pictures" / "Kelvorn AR Galeria").string()));
  EXPECT_TRUE(popup->activeSelf()) << "the player still sees the photo";
  // Read back from disk, which shows that the failed gallery save neither prevented nor removed
  // the working file.
  auto kept = ArScreenPhoto::LoadTexture(WorkingFile().string());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->width(), kW);
}

// Needs no scene or runtime, since loading is a static call that takes a path. Both kinds of
// failure are reported as a null result, which callers have to check for.
TEST(PhotoFiles, LoadTextureIsNoneForAMissingOrUndecodableFile) {
  engine::testing::TempFolder dir("kelvorn-photo-load");
  EXPECT_EQ(PhotoFiles::LoadTexture((dir.Path() / "none").string()), nullptr);
  // The temporary stream is destroyed at the end of this statement, so the text is flushed and
  // closed before the load.
  std::ofstream(dir.Path() / "junk") << "not a picture at all";
  EXPECT_EQ(PhotoFiles::LoadTexture((dir.Path() / "junk").string()), nullptr);
  // Width and height differ, so a loader that swapped them would be caught.
  engine::Texture t(3, 2);
  t.Fill(Color{1, 0, 0, 1});
  // PNG data under a name without extension: the loader has to recognise the format by content,
  // and PNG must work as well as JPEG.
  ASSERT_TRUE(engine::SavePng(t, (dir.Path() / "ok").string()));
  auto back = TakePhotoController::LoadTexture((dir.Path() / "ok").string());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 3);
  EXPECT_EQ(back->height(), 2);
}

namespace {

// The same kind of screen for TakePhotoController, which has three widgets to hide, a panel in
// place of the popup, and no share or close button. As in ArPhoto, the runtime is declared after
// the scoped fakes so that it is destroyed before them.
struct ComponentPhoto : ::testing::Test {
  kelvorn::testing::ScopedEnvironment env;
  engine::testing::TempFolder dir{"kelvorn-photo-component"};
  std::shared_ptr<platform::os::RecordingGallerySaver> gallery = std::make_shared<platform::os::RecordingGallerySaver>();
  platform::os::ScopedGallery scopedGallery{gallery};
  // No pointer to the clock is kept, because the test here takes one photo and never moves the
  // time.
  platform::os::ScopedClock scopedClock{std::make_shared<platform::os::FakeWallClock>(kPhotoMs)};
  Runtime rt;
  TakePhotoController* photo = nullptr;
  SceneObject *takeParent = nullptr, *chat = nullptr, *go = nullptr, *panel = nullptr;
  engine::ui::Button* take = nullptr;

  void SetUp() override {
    env.Set("TZ", "UTC0");
    ::tzset();
    platform::os::SetDataFolder(dir.Path());
    engine::Screen::SetSize(kW, kH);
    auto& canvas = rt.CreateObject("Canvas").AddComponent<engine::ui::Canvas>();
    SceneObject* root = rt.Instantiate(
        [&](Runtime& r) {
          auto& screen = r.CreateObject("PhotoScreen");
          screen.AddComponent<engine::ui::RectTransform>().Stretch();
          Box(r, &screen, "Panel", kPanel, {0.5f, 0.5f}, {0, 0}, {kW, kH});
          auto& parent = Box(r, &screen, "TakeParent", kBottomBar, {0.5f, 0}, {0, 10}, {kW, 20}).object();
          auto& takeBtn = Box(r, &parent, "Take", kBottomBar, {0.5f, 0.5f}, {0, 0}, {20, 20}).object().AddComponent<engine::ui::Button>();
          auto& whaleChat = Box(r, &screen, "WhaleChat", kBubble, {0.5f, 0.5f}, {30, 0}, {30, 30}).object();
          // Takes the place the top bar has in the other fixture, so here (60, 190) must turn grey
          // in the photo, where ArPhoto expects red.
          auto& goBtn = Box(r, &screen, "Go", kTopBar, {0.5f, 1}, {0, -10}, {kW, 20}).object();
          auto& blue = r.CreateObject("BluePanel", &screen);
          blue.AddComponent<engine::ui::RectTransform>().Place({0.5f, 0.5f}, {0, 0}, {60, 60});
          auto& view = r.CreateObject("View", &blue);
          view.AddComponent<engine::ui::RectTransform>().Stretch();
          view.AddComponent<engine::ui::AspectRatioFitter>();
          auto& raw = r.CreateObject("Raw", &view);
          raw.AddComponent<engine::ui::RectTransform>().Stretch();
          raw.AddComponent<engine::ui::RawImage>();
          // Inactive from the start, so that an active panel after the tap is the controller's
          // doing.
          blue.SetActive(false);
          auto& c = screen.AddComponent<TakePhotoController>();
          c.takePhotoBTN = &takeBtn;
          c.takenRawImage = &raw;
          c.takenImageView = &view;
          c.bluePanel = &blue;
          // The parent is handed over, not the button. Scaling it to zero makes the button inside
          // it vanish as well.
          c.takeBTNparent = &parent;
          c.takePhotoGoBTN = &goBtn;
          c.whaleChat = &whaleChat;
          return &screen;
        },
        &canvas.object());
    photo = root->GetComponent<TakePhotoController>();
    takeParent = root->FindChild("TakeParent");
    take = takeParent->FindChild("Take")->GetComponent<engine::ui::Button>();
    chat = root->FindChild("WhaleChat");
    go = root->FindChild("Go");
    panel = root->FindChild("BluePanel");
    rt.Step(kFrame);
  }
  void TearDown() override {
    platform::os::SetDataFolder({});
    engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
    env.Unset("TZ");
    ::tzset();
  }
};

}  // namespace

// Checks two moments: directly after the tap, when the widgets must already be hidden, and some
// frames later, when the photo is taken and shown. Hiding them any later would leave them in the
// grab.
TEST_F(ComponentPhoto, GrabsWithItsWidgetsHiddenRestoresThemAndShowsThePhotoReadBack) {
  engine::LogCapture log;
  take->onClick.Invoke();
  // Hidden in the frame of the tap, before the grab at its end.
  EXPECT_EQ(takeParent->localScale().x, 0);
  EXPECT_EQ(chat->localScale().x, 0);
  // This one is switched off, not scaled, and unlike the other two it stays that way after the
  // photo.
  EXPECT_FALSE(go->activeSelf());
  rt.RunFor(0.1, kFrame);

  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Picture taken"));
  // Back to a scale of one in all three axes, although the check after the tap looked at x alone.
  EXPECT_EQ(takeParent->localScale(), engine::Vec3::One());
  EXPECT_EQ(chat->localScale(), engine::Vec3::One());
  EXPECT_FALSE(go->activeSelf()) << "the go button is not brought back";
  EXPECT_TRUE(panel->activeSelf());

  ASSERT_TRUE(photo->tempTexture);
  // tempTexture holds the grab at screen size, and the three probes below cover the three hidden
  // widgets.
  const auto& shot = *photo->tempTexture;
  EXPECT_EQ(shot.width(), kW);
  EXPECT_TRUE(Near(shot.GetPixel(60, 10), kPanel)) << "the take buttons were photographed";
  EXPECT_TRUE(Near(shot.GetPixel(90, 100), kPanel)) << "the whale's chat was photographed";
  EXPECT_TRUE(Near(shot.GetPixel(60, 190), kPanel)) << "the go button was photographed";
  auto* raw = panel->FindChild("View")->FindChild("Raw")->GetComponent<engine::ui::RawImage>();
  // Stops the test if the panel has no picture, since the next line reads its height.
  ASSERT_TRUE(raw->texture);
  EXPECT_EQ(raw->texture->height(), kH);
  EXPECT_FLOAT_EQ(panel->FindChild("View")->GetComponent<engine::ui::AspectRatioFitter>()->aspectRatio, float(kW) / kH);

  // One tap must lead to a single gallery entry, and the index below relies on it.
  ASSERT_EQ(gallery->saved().size(), 1u) << "one save is enough";
  EXPECT_EQ(gallery->saved()[0].fileName, "Kelvorn AR_Capture_2024-03-03_14-05-09.jpg");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Permission result: Granted"));
}
