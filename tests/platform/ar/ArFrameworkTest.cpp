/*
 * Tests CPU image conversion first on hand-made pixels, then the AR components running against a
 * simulated device and room. Most session tests build an ArScene, step its runtime until the
 * session tracks, then move the simulated phone or change the world and read back what the
 * managers report. Planes need real movement before they exist, so the raycast tests start from a
 * scene that has already walked far enough. The picture tests acquire the camera's CPU image,
 * convert it into a bottom-first texture, and judge it by brightness, colour, decoded text or the
 * world's drawing counters. The session state is read through a static call, so scenes are built
 * one after another and not side by side.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "platform/ar/ARAnchorManager.h"
#include "platform/ar/ARCameraManager.h"
#include "platform/ar/ARPlaneManager.h"
#include "platform/ar/ARRaycastManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/ARSessionOrigin.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/ar/SimulatedWorld.h"
#include "platform/ar/XRCpuImage.h"
#include "platform/qrdecode/QrDecoder.h"

using namespace platform::ar;
using engine::Color;
using engine::Vec2;
using engine::Vec3;

namespace {

// A fixed step makes the results depend on the number of frames and not on the machine's clock.
constexpr double kFrame = 1.0 / 60;

/* ---- CPU images ---- */

// A width x height image, top row first, where pixel (x, row) has red = x
// and green = row, so every output pixel tells where it came from.
XRCpuImage Coordinates(int width, int height) {
  auto px = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) * height * 4);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = px->data() + (static_cast<std::size_t>(row) * width + x) * 4;
      // The factor of 10 keeps averages of neighbouring columns exact in integers, as in (0 + 10)
      // / 2 = 5. Above x = 25 the byte wraps around, so larger images made here serve for size
      // checks and not for pixel values.
      p[0] = static_cast<std::uint8_t>(x * 10);
      p[1] = static_cast<std::uint8_t>(row * 10);
      p[2] = 0;
      p[3] = 255;
    }
  // The three-argument constructor takes one stored pixel per image pixel with the top row first;
  // the longer one used further down adds a block size and a row order.
  return XRCpuImage(px, width, height);
}

TEST(XRCpuImageTest, MirrorYIntoATextureReadsUprightAndUnmirrored) {
  struct Case {
    const char* what;
    XRCpuImage::Transformation transformation;
    // In the 4 x 3 image just one pixel has both red 0 and green 0, the top left one, so finding
    // black at this position proves where it landed. Row 2 is the top of the texture and column 3
    // its right side.
    int topLeftX, topLeftY;  // where the image's top-left pixel ends up, in texture coordinates (y up)
  };
  const Case cases[] = {
      {"mirror-Y: upright, left stays left", XRCpuImage::Transformation::MirrorY, 0, 2},
      {"no transformation: upside down in a bottom-first texture", XRCpuImage::Transformation::None, 0, 0},
      {"mirror-X: upside down and mirrored", XRCpuImage::Transformation::MirrorX, 3, 0},
      {"both: mirrored only", XRCpuImage::Transformation::MirrorXY, 3, 2},
  };
  // Sharing one image across the cases also shows that a conversion leaves the source unchanged
  // and that an earlier transformation does not leak into a later request.
  XRCpuImage image = Coordinates(4, 3);  // one frame converted in every way
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Texture tex(4, 3);
    image.Convert({{0, 0, 4, 3}, {4, 3}, XRCpuImage::Format::RGBA32, c.transformation}, tex.data(), tex.byteSize());
    const Color topLeft = tex.GetPixel(c.topLeftX, c.topLeftY);
    EXPECT_EQ(std::lround(topLeft.r * 255), 0);
    EXPECT_EQ(std::lround(topLeft.g * 255), 0);
  }
}

TEST(XRCpuImageTest, HalvingAveragesAndTruncatesOddSides) {
  XRCpuImage image = Coordinates(5, 3);
  // Five columns into two outputs split at 5 * 1 / 2 = 2 after truncation, so the blocks are two
  // and three columns wide and no source column is dropped.
  const XRCpuImage::ConversionParams half{{0, 0, 5, 3}, {2, 1}, XRCpuImage::Format::RGBA32,
                                          XRCpuImage::Transformation::None};
  ASSERT_EQ(image.GetConvertedDataSize(half), 2u * 1 * 4);
  std::uint8_t out[8] = {};
  image.Convert(half, out, sizeof out);
  // Output pixel 0 covers columns 0-1 (reds 0, 10) and all three rows (greens 0, 10, 20); pixel 1 columns 2-4.
  EXPECT_EQ(out[0], 5);
  // Greens 0, 10 and 20 over the three rows average to 10; in the same way reds 20, 30 and 40 give
  // the 30 expected of the second pixel.
  EXPECT_EQ(out[1], 10);
  EXPECT_EQ(out[4], 30);
  EXPECT_EQ(out[3], 255);

  // Even sides halved exactly (the decoders' request), from a part of the
  // image, mirrored or not: every block's rounded mean lands where it should,
  // an odd number of output columns included.
  XRCpuImage noisy = [] {
    auto px = std::make_shared<std::vector<std::uint8_t>>(12 * 8 * 4);
    // The pattern changes from byte to byte and has no simple symmetry, so a swapped channel, a
    // shifted block or a wrong row shows up as a different value. It is computed rather than
    // random, so the lambda below can work out any source byte again.
    for (std::size_t i = 0; i < px->size(); ++i) (*px)[i] = static_cast<std::uint8_t>((i * 73 + i / 7 * 31) % 256);
    return XRCpuImage(px, 12, 8);
  }();
  auto source = [](int x, int y, int c) {
    const std::size_t i = (static_cast<std::size_t>(y) * 12 + x) * 4 + c;
    return static_cast<int>((i * 73 + i / 7 * 31) % 256);
  };
  for (auto t : {XRCpuImage::Transformation::None, XRCpuImage::Transformation::MirrorY}) {
    // The rectangle starts at (2, 2) and spans 10 x 6, which takes it exactly to the right and
    // bottom edges of the 12 x 8 image. Reading one block too far would leave the image.
    const XRCpuImage::ConversionParams part{{2, 2, 10, 6}, {5, 3}, XRCpuImage::Format::RGBA32, t};
    std::vector<std::uint8_t> got(5 * 3 * 4);
    noisy.Convert(part, got.data(), got.size());
    for (int oy = 0; oy < 3; ++oy)
      for (int ox = 0; ox < 5; ++ox)
        for (int c = 0; c < 4; ++c) {
          const int x = 2 + 2 * ox, y = 2 + 2 * oy;
          // Adding 2 before dividing by 4 rounds to the nearest integer with halves going up: a
          // sum of 10 has the mean 2.5 and gives 12 / 4 = 3, where plain division would give 2.
          const int mean = (source(x, y, c) + source(x + 1, y, c) + source(x, y + 1, c) + source(x + 1, y + 1, c) + 2) / 4;
          // With MirrorY the three output rows swap ends, so block row 0 is looked up in output
          // row 2 and block row 2 in output row 0.
          const int row = t == XRCpuImage::Transformation::MirrorY ? 2 - oy : oy;
          ASSERT_EQ(got[(static_cast<std::size_t>(row) * 5 + ox) * 4 + c], mean) << ox << "," << oy << " channel " << c;
        }
  }

  XRCpuImage big = Coordinates(1439, 1079);
  // Odd sides are truncated, 1439 / 2 = 719 and 1079 / 2 = 539, and at 4 bytes a pixel the request
  // needs 1,550,164 bytes. The size comes from the output dimensions, not from the source
  // rectangle.
  EXPECT_EQ(big.GetConvertedDataSize({{0, 0, 1439, 1079}, {1439 / 2, 1079 / 2}}), 719u * 539 * 4);
}

// An image stored a pixel per block converts exactly as the full image
// with every stored pixel copied over its block would: whole blocks, cut
// blocks at odd edges, rectangles starting inside a block, outputs that do
// not divide the rectangle, mirrors and RGB, from either row order.
TEST(XRCpuImageTest, StoredCoarserConvertsAsTheBlockReplicatedFullImage) {
  struct Case {
    const char* what;
    // The width and height are those of the full image; block is the side of the square that one
    // stored pixel stands for.
    int width, height, block;
    XRCpuImage::ConversionParams params;
  };
  using T = XRCpuImage::Transformation;
  using F = XRCpuImage::Format;
  const Case cases[] = {
      {"whole blocks halved, mirror-Y (the decoders' request)", 12, 8, 2, {{0, 0, 12, 8}, {6, 4}, F::RGBA32, T::MirrorY}},
      {"whole blocks, part of the image, mirror-X, RGB", 12, 8, 2, {{2, 4, 8, 4}, {4, 2}, F::RGB24, T::MirrorX}},
      {"odd sides: the last blocks cut by the edge", 13, 9, 2, {{0, 0, 13, 9}, {6, 4}, F::RGBA32, T::MirrorY}},
      {"odd offset: every output pixel straddles two blocks", 12, 8, 2, {{1, 1, 10, 6}, {5, 3}, F::RGBA32, T::None}},
      {"output not a divisor of the rectangle", 12, 8, 2, {{1, 0, 11, 7}, {4, 3}, F::RGBA32, T::MirrorXY}},
      {"full size: each stored pixel repeated", 7, 5, 2, {{0, 0, 7, 5}, {7, 5}, F::RGBA32, T::MirrorY}},
      {"blocks of three, odd rectangle, RGB mirrored", 14, 10, 3, {{2, 1, 11, 8}, {5, 3}, F::RGB24, T::MirrorXY}},
      {"a single output pixel over everything", 13, 9, 2, {{0, 0, 13, 9}, {1, 1}, F::RGBA32, T::None}},
  };
  for (const Case& c : cases) {
    for (bool bottomFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (bottomFirst ? ", stored bottom first" : ", stored top first"));
      // Rounding up keeps a stored pixel for a block that the edge cuts: 13 x 9 in blocks of 2
      // needs 7 x 5 stored pixels, and the last column's block covers just image column 12.
      const int sw = (c.width + c.block - 1) / c.block, sh = (c.height + c.block - 1) / c.block;
      auto stored = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(sw) * sh * 4);
      for (std::size_t i = 0; i < stored->size(); ++i)
        (*stored)[i] = static_cast<std::uint8_t>((i * 73 + i / 7 * 31) % 256);
      auto full = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(c.width) * c.height * 4);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
          // Blocks are counted from the image's top even when the rows are stored bottom first.
          // With 9 rows in blocks of 2 there are 5 stored rows, so image row 8 is in block row 4
          // and comes from stored row 5 - 1 - 4 = 0.
          const int row = bottomFirst ? sh - 1 - y / c.block : y / c.block;
          std::memcpy(full->data() + (static_cast<std::size_t>(y) * c.width + x) * 4,
                      stored->data() + (static_cast<std::size_t>(row) * sw + x / c.block) * 4, 4);
        }
      // The aliasing shared_ptr points at the bytes but shares ownership of the whole vector, so
      // the pixels live as long as the image holds them.
      const XRCpuImage coarse(std::shared_ptr<const std::uint8_t>(stored, stored->data()), stored->size(), c.width,
                              c.height, c.block, bottomFirst);
      const XRCpuImage replicated(full, c.width, c.height);
      ASSERT_EQ(coarse.GetConvertedDataSize(c.params), replicated.GetConvertedDataSize(c.params));
      // The two buffers start with different values, so a byte that neither conversion writes
      // stays 1 in one and 2 in the other and fails the comparison.
      std::vector<std::uint8_t> got(coarse.GetConvertedDataSize(c.params), 1), want(got.size(), 2);
      coarse.Convert(c.params, got.data(), got.size());
      replicated.Convert(c.params, want.data(), want.size());
      EXPECT_EQ(got, want);
    }
  }
  // Rounding 9 / 2 and 7 / 2 up gives 5 x 4 pixels, or 80 bytes; at 79 the constructor must refuse
  // before anything can read past the end.
  auto small = std::make_shared<std::vector<std::uint8_t>>(5 * 4 * 4 - 1);
  EXPECT_THROW(XRCpuImage(std::shared_ptr<const std::uint8_t>(small, small->data()), small->size(), 9, 7, 2, false),
               std::invalid_argument)
      << "9 x 7 in blocks of 2 needs 5 x 4 stored pixels";
}

TEST(XRCpuImageTest, BadRequestsThrowAndWriteNothing) {
  XRCpuImage image = Coordinates(4, 4);
  const XRCpuImage::ConversionParams ok{{0, 0, 4, 4}, {2, 2}};
  // The output of the accepted request is 2 x 2 x 4 = 16 bytes, exactly this buffer. The filler 7
  // is compared after the four refused calls, which proves that the arguments are checked before
  // the first byte is written.
  std::vector<std::uint8_t> buffer(16, 7);
  EXPECT_THROW(image.Convert(ok, buffer.data(), 15), std::invalid_argument);        // one byte short
  EXPECT_THROW(image.Convert(ok, nullptr, 16), std::invalid_argument);
  EXPECT_THROW(image.Convert({{2, 2, 4, 4}, {2, 2}}, buffer.data(), 16), std::invalid_argument);  // outside
  EXPECT_THROW(image.Convert({{0, 0, 4, 4}, {0, 2}}, buffer.data(), 16), std::invalid_argument);  // empty output
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(16, 7));
  image.Dispose();
  EXPECT_FALSE(image.valid());
  // The same request was valid before Dispose, so what fails here is the image's state and not its
  // arguments.
  EXPECT_THROW(image.Convert(ok, buffer.data(), 16), std::logic_error);
}

/* ---- the session and the room ---- */

// The smallest AR scene: session, origin with its camera and the managers.
struct ArScene {
  // Members are built in this order and destroyed in reverse, so the simulated device is in place
  // before the runtime starts and is taken away after the runtime has gone.
  ScopedSimulatedDevice device;
  engine::Runtime rt;
  // These pointers do not own anything: the runtime's objects do. They are filled in while the
  // scene is being built and are valid as long as those objects exist.
  ARSession* session = nullptr;
  ARSessionOrigin* origin = nullptr;
  engine::Camera* camera = nullptr;
  ARCameraManager* cameraManager = nullptr;
  ARPlaneManager* planes = nullptr;
  ARRaycastManager* raycasts = nullptr;
  ARAnchorManager* anchors = nullptr;
  int frames = 0;  // camera frame events seen
  std::vector<long long> frameNumbers;

  explicit ArScene(SimulatedDevice d = Fast(), bool sessionOn = true) : device(d) {
    // The builder captures the constructor's parameter sessionOn by reference, so it has to run
    // within the constructor. LoadScene below makes that happen, and the code after it already
    // relies on the pointers set here.
    rt.RegisterScene("AR", [&](engine::Runtime& r, engine::Scene&) {
      auto& s = r.CreateObject("AR Session");
      session = &s.AddComponent<ARSession>();
      // The session is switched before the first step, so a scene made with sessionOn false does
      // not start the availability check by itself.
      session->SetEnabled(sessionOn);
      auto& o = r.CreateObject("AR Session Origin");
      origin = &o.AddComponent<ARSessionOrigin>();
      planes = &o.AddComponent<ARPlaneManager>();
      raycasts = &o.AddComponent<ARRaycastManager>();
      anchors = &o.AddComponent<ARAnchorManager>();
      // The camera is a child of the origin, which is also told about it at the end of the
      // builder, once the camera exists.
      auto& c = r.CreateObject("AR Camera", &o);
      c.SetTag(engine::Camera::kMainCameraTag);
      camera = &c.AddComponent<engine::Camera>();
      cameraManager = &c.AddComponent<ARCameraManager>();
      // With the background off, the room is not drawn for the screen. That keeps the drawing
      // counters down to the CPU images and lets rendered pictures show just the scene's own
      // objects; tests of the background turn it on again.
      cameraManager->showBackground = false;
      origin->camera = camera;
    });
    rt.LoadScene("AR");
    // The listener captures this, so an ArScene has to stay at the address where it was
    // constructed.
    cameraManager->frameReceived.AddListener([this](const ARCameraFrameEventArgs& a) {
      ++frames;
      frameNumbers.push_back(a.frameCount);
    });
  }
  // Short waits keep the tests quick and give the state tables their lengths: two frames of
  // checking, three of installing and two of starting up.
  static SimulatedDevice Fast() {
    SimulatedDevice d;
    d.checkFrames = 2;
    d.initializeFrames = 2;
    d.installFrames = 3;
    return d;
  }
  SimulatedWorld& world() { return SimulatedWorld::Of(rt); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) rt.Step(kFrame);
  }
  // An ASSERT failure returns from this helper and not from the test that called it, so the test
  // runs on with the failure recorded.
  void UntilTracking() {
    ASSERT_TRUE(rt.RunUntil([&] { return ARSession::state() == ARSessionState::SessionTracking; }, 2.0));
  }
};

TEST(ArSessionTest, StatesFollowTheDeviceWhileTheSessionRuns) {
  struct Case {
    const char* what;
    DeviceAvailability availability;
    bool installSucceeds;
    // The number of entries also sets how many frames are run. For a supported device the sequence
    // is two frames of checking, two of initializing, then tracking from the fifth; an install
    // puts three more frames in between, so tracking begins at the eighth.
    std::vector<ARSessionState> states;  // after each frame
  };
  using S = ARSessionState;
  const Case cases[] = {
      {"supported: check, start up, track", DeviceAvailability::Supported, true,
       {S::CheckingAvailability, S::CheckingAvailability, S::SessionInitializing, S::SessionInitializing,
        S::SessionTracking, S::SessionTracking}},
      {"needs install: the running session installs at once", DeviceAvailability::NeedsInstall, true,
       {S::CheckingAvailability, S::CheckingAvailability, S::Installing, S::Installing, S::Installing,
        S::SessionInitializing, S::SessionInitializing, S::SessionTracking}},
      {"an install that fails is not retried", DeviceAvailability::NeedsInstall, false,
       {S::CheckingAvailability, S::CheckingAvailability, S::Installing, S::Installing, S::Installing, S::NeedsInstall,
        S::NeedsInstall}},
      {"unsupported never runs", DeviceAvailability::Unsupported, true,
       {S::CheckingAvailability, S::CheckingAvailability, S::Unsupported, S::Unsupported}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The device has to be configured before the scene is made, because ArScene hands it over in
    // its constructor.
    SimulatedDevice d = ArScene::Fast();
    d.availability = c.availability;
    d.installSucceeds = c.installSucceeds;
    ArScene scene(d);
    // Loading the scene does not start anything yet: the check begins with the first step.
    EXPECT_EQ(ARSession::state(), S::None);
    std::vector<S> seen;
    for (std::size_t i = 0; i < c.states.size(); ++i) {
      scene.rt.Step(kFrame);
      seen.push_back(ARSession::state());
    }
    EXPECT_EQ(seen, c.states);
    // Camera frames must have arrived exactly in those cases that end in tracking, so a device
    // that is unsupported or could not be installed delivers none.
    EXPECT_EQ(scene.frames > 0, c.states.back() == S::SessionTracking);
  }
}

TEST(ArSessionTest, AvailabilityCheckFinishesLaterAndOnlyOnce) {
  ArScene scene(ArScene::Fast(), /*sessionOn=*/false);
  // The session is off, so this call is what starts the check. The state changes at once, while
  // the operation finishes in the second step because Fast sets checkFrames to 2.
  auto op = ARSession::CheckAvailability();
  EXPECT_FALSE(op->isDone);
  EXPECT_EQ(ARSession::state(), ARSessionState::CheckingAvailability);
  auto joined = ARSession::CheckAvailability();  // a second asker joins the running check
  scene.rt.Step(kFrame);
  EXPECT_FALSE(op->isDone);
  scene.rt.Step(kFrame);
  EXPECT_TRUE(op->isDone);
  EXPECT_TRUE(joined->isDone);
  EXPECT_FALSE(op->failed());
  EXPECT_EQ(ARSession::state(), ARSessionState::Ready);  // no session enabled: it stays ready
  // The answer is already known, so the third request comes back finished without a step, and the
  // world has counted one check for three requests.
  auto known = ARSession::CheckAvailability();
  EXPECT_TRUE(known->isDone);
  EXPECT_EQ(scene.world().availabilityChecks(), 1);
}

TEST(ArSessionTest, OneFrameEventPerFrameOnlyWhileEnabledAndTracking) {
  ArScene scene;
  scene.UntilTracking();
  // Frames may already have arrived while waiting for tracking, so the test compares differences
  // and not totals.
  const int before = scene.frames;
  scene.Steps(5);
  EXPECT_EQ(scene.frames - before, 5);
  // Consecutive numbers rule out skipped and repeated events, which the count alone would not show
  // if the two cancelled out.
  for (std::size_t i = 1; i < scene.frameNumbers.size(); ++i)
    EXPECT_EQ(scene.frameNumbers[i], scene.frameNumbers[i - 1] + 1);

  scene.cameraManager->SetEnabled(false);
  scene.Steps(3);
  EXPECT_EQ(scene.frames - before, 5);
  XRCpuImage image;
  EXPECT_FALSE(scene.cameraManager->TryAcquireLatestCpuImage(image));
  // The manager is switched on again first, so that the missing frames and images below can be put
  // down to the disabled session alone.
  scene.cameraManager->SetEnabled(true);

  scene.session->SetEnabled(false);
  scene.Steps(3);
  EXPECT_EQ(ARSession::state(), ARSessionState::Ready);
  EXPECT_EQ(scene.frames - before, 5);
  EXPECT_FALSE(scene.cameraManager->TryAcquireLatestCpuImage(image));
}

TEST(ArSessionTest, TrackingMovesTheArCameraWithTheDevice) {
  ArScene scene;
  scene.UntilTracking();
  scene.world().SetDevicePose({1, 1.2f, -0.5f}, engine::Quat::Euler({0, 90, 0}));
  // The device pose reaches the camera during a step, so a step has to come between changing the
  // pose and reading the camera.
  scene.Steps(1);
  EXPECT_NEAR((scene.camera->object().position() - Vec3{1, 1.2f, -0.5f}).Length(), 0, 1e-5f);
  EXPECT_NEAR(engine::Angle(scene.camera->object().rotation(), engine::Quat::Euler({0, 90, 0})), 0, 0.01f);
  scene.world().Move({0, 0, 1});  // one metre forward: along +x when turned 90 degrees
  scene.Steps(1);
  EXPECT_NEAR((scene.camera->object().position() - Vec3{2, 1.2f, -0.5f}).Length(), 0, 1e-5f);
}

TEST(ArPlaneTest, TheFloorIsFoundOnceTheDeviceHasMovedWithItInView) {
  ArScene scene;
  scene.UntilTracking();
  int added = 0;
  // Summing the size of the added list over the events, rather than counting events, would reveal
  // a plane that is announced twice.
  scene.planes->planesChanged.AddListener([&](const ARPlanesChangedEventArgs& a) { added += int(a.added.size()); });
  scene.Steps(10);
  EXPECT_EQ(scene.planes->trackablesCount(), 0u) << "standing still finds nothing";

  scene.planes->SetEnabled(false);
  for (int i = 0; i < 10; ++i) {
    // Ten moves of 0.05 m make 0.5 m, twice the distance needed, yet movement made while detection
    // is off must not count towards finding the floor later.
    scene.world().Move({0.05f, 0, 0});
    scene.Steps(1);
  }
  EXPECT_EQ(scene.planes->trackablesCount(), 0u) << "detection is off";

  scene.planes->SetEnabled(true);  // 0.25 m from here on
  for (int i = 0; i < 4; ++i) {
    scene.world().Move({0.06f, 0, 0});
    scene.Steps(1);
  }
  EXPECT_EQ(scene.planes->trackablesCount(), 0u) << "0.24 m is not enough";
  // The fifth move brings the total to 0.30 m, past the 0.25 m limit that 4 x 0.06 = 0.24 m just
  // missed.
  scene.world().Move({0.06f, 0, 0});
  scene.Steps(1);
  ASSERT_EQ(scene.planes->trackablesCount(), 1u);
  EXPECT_EQ(added, 1);
  const ARPlane floor = scene.planes->trackables()[0];
  EXPECT_NEAR(floor.pose.position.y, 0, 1e-5f);
  EXPECT_GT(floor.size.x, 0.9f);
}

TEST(ArPlaneTest, LookingAtTheCeilingFindsNothing) {
  ArScene scene;
  scene.UntilTracking();
  // Positive pitch turns the device down, so -80 points it almost straight up. The 20 moves below
  // add up to 1 m, four times the distance needed, which leaves the view as the reason that
  // nothing is found.
  scene.world().SetDevicePose({0, 1.4f, 0}, engine::Quat::Euler({-80, 0, 0}));
  for (int i = 0; i < 20; ++i) {
    scene.world().Move({0.05f, 0, 0});
    scene.Steps(1);
  }
  EXPECT_EQ(scene.planes->trackablesCount(), 0u);
}

struct FoundFloor : ArScene {
  FoundFloor() {
    UntilTracking();
    for (int i = 0; i < 10; ++i) {
      world().Move({0.03f, 0, 0});
      Steps(1);
    }
    // GoogleTest's ASSERT macros return from the enclosing function and cannot be used in a
    // constructor, so this is an EXPECT.
    EXPECT_EQ(planes->trackablesCount(), 1u);
  }
  Vec2 centre() const { return {camera->pixelWidth() / 2.0f, camera->pixelHeight() / 2.0f}; }
};

TEST(ArRaycastTest, TheScreenCentreHitsTheFloorByKindOfHit) {
  FoundFloor scene;
  // The vector is reused from case to case, so the expected size of 0 after a miss also proves
  // that Raycast clears old hits.
  std::vector<ARRaycastHit> hits;
  struct Case {
    const char* what;
    TrackableType mask;
    bool hit;
    TrackableType type;
  };
  const Case cases[] = {
      {"every kind of plane (mask 15)", static_cast<TrackableType>(15), true, TrackableType::PlaneWithinPolygon},
      {"bounds only", TrackableType::PlaneWithinBounds, true, TrackableType::PlaneWithinBounds},
      {"infinity only", TrackableType::PlaneWithinInfinity, true, TrackableType::PlaneWithinInfinity},
      {"estimated only: the room has none", TrackableType::PlaneEstimated, false, TrackableType::None},
      {"nothing asked", TrackableType::None, false, TrackableType::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(scene.raycasts->Raycast(scene.centre(), hits, c.mask), c.hit);
    ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
    if (!c.hit) continue;
    EXPECT_EQ(hits[0].hitType, c.type);
    // The tolerances differ because the height is fixed by the plane, while the distance ahead,
    // 1.4 / tan 20 = about 3.85 m, magnifies small errors in the angle.
    EXPECT_NEAR(hits[0].pose.position.y, 0, 1e-4f);
    // Pitched 20 degrees down from 1.4 m: the floor point straight ahead is 1.4 / tan 20 away.
    EXPECT_NEAR(hits[0].pose.position.z, 1.4f / std::tan(20 * engine::kDeg2Rad), 0.02f);
    EXPECT_NEAR(engine::Dot(hits[0].pose.up(), Vec3::Up()), 1, 1e-4f);
  }
  // Outside the detected part only the infinite plane is hit.
  scene.world().SetDevicePose({0, 1.4f, 0}, engine::Quat::Euler({1, 0, 0}));
  // At 1 degree down the ray meets the floor 1.4 / tan 1 = about 80 m away, far beyond the
  // detected part.
  scene.Steps(1);
  EXPECT_TRUE(scene.raycasts->Raycast(scene.centre(), hits, TrackableType::Planes));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].hitType, TrackableType::PlaneWithinInfinity);
  // Straight up: nothing.
  scene.world().SetDevicePose({0, 1.4f, 0}, engine::Quat::Euler({-60, 0, 0}));
  scene.Steps(1);
  // Here the ray climbs at 60 degrees and the floor lies below the phone, so even the unbounded
  // plane is not hit.
  EXPECT_FALSE(scene.raycasts->Raycast(scene.centre(), hits, TrackableType::Planes));
}

TEST(ArRaycastTest, ResetForgetsThePlanesUntilTheyAreFoundAgain) {
  FoundFloor scene;
  // Reset takes effect at once: the planes, the state and the raycast are checked without a step
  // in between.
  scene.session->Reset();
  EXPECT_EQ(scene.planes->trackablesCount(), 0u);
  EXPECT_EQ(ARSession::state(), ARSessionState::SessionInitializing);
  std::vector<ARRaycastHit> hits;
  EXPECT_FALSE(scene.raycasts->Raycast(scene.centre(), hits, TrackableType::Planes));
  scene.UntilTracking();
  for (int i = 0; i < 10; ++i) {
    // Walking back the way it came, the phone covers 0.30 m again, which is enough for the floor
    // to be found a second time.
    scene.world().Move({-0.03f, 0, 0});
    scene.Steps(1);
  }
  EXPECT_EQ(scene.planes->trackablesCount(), 1u);
}

TEST(ArRaycastTest, ATableAndTheFloorUnderItAreHitNearestFirst) {
  ArScene scene;
  scene.world().AddSurface({0, 0.7f, 1.2f}, {1.2f, 1.2f});
  scene.UntilTracking();
  // From 1.4 m up and 30 degrees down, the ray reaches table height after 0.7 / tan 30 = 1.21 m,
  // close to the surface's z of 1.2, at a distance of 0.7 / sin 30 = 1.4 m. The floor lies behind
  // it at 2.8 m, so both are hit, the table first.
  scene.world().SetDevicePose({0, 1.4f, 0}, engine::Quat::Euler({30, 0, 0}));
  for (int i = 0; i < 10; ++i) {
    scene.world().Move({0.03f, 0, 0});
    scene.Steps(1);
  }
  ASSERT_EQ(scene.planes->trackablesCount(), 2u);
  std::vector<ARRaycastHit> hits;
  const Vec2 centre{scene.camera->pixelWidth() / 2.0f, scene.camera->pixelHeight() / 2.0f};
  ASSERT_TRUE(scene.raycasts->Raycast(centre, hits, TrackableType::Planes));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].pose.position.y, 0.7f, 1e-4f) << "the table top is nearer";
  EXPECT_NEAR(hits[1].pose.position.y, 0, 1e-4f);
  EXPECT_LT(hits[0].distance, hits[1].distance);
  EXPECT_NE(hits[0].trackableId, hits[1].trackableId);
  // Each distance is the camera's distance to its own hit point.
  for (const ARRaycastHit& h : hits)
    EXPECT_NEAR((h.pose.position - scene.camera->object().position()).Length(), h.distance, 1e-3f);
}

// The camera's picture of the scene's own objects (no room behind them).
engine::Texture ScenePicture(ArScene& scene) {
  // ArScene leaves the camera background off, so two such pictures of an unmoved phone differ just
  // by what the scene's objects add.
  engine::Texture shot(270, 480);
  engine::Renderer::RenderCamera(scene.rt, *scene.camera, shot);
  return shot;
}

TEST(ArPlaneTest, FoundPlanesAreDrawnAsFaintDotsOnlyWhileDetectionIsOn) {
  FoundFloor scene;
  scene.Steps(1);
  const auto visuals = scene.planes->planeVisuals();
  ASSERT_EQ(visuals.size(), 1u);
  const ARPlane floor = scene.planes->trackables()[0];
  // The visual floats slightly above the plane it belongs to, and the distance between the two is
  // exactly the manager's lift.
  EXPECT_NEAR((visuals[0]->position() - floor.pose.position).Length(), ARPlaneManager::kLift, 1e-4f);

  const engine::Texture dotted = ScenePicture(scene);
  scene.planes->showPlanes = false;
  // The test lets a frame pass after changing showPlanes. Disabling the manager further down is
  // checked without one, so the visuals must go and come back within the SetEnabled calls.
  scene.Steps(1);
  EXPECT_TRUE(scene.planes->planeVisuals().empty());
  const engine::Texture bare = ScenePicture(scene);
  // Dots: a part of the floor brightened a little, the rest untouched.
  int changed = 0, lower = 0, strongest = 0;
  for (int y = 0; y < bare.height(); ++y)
    for (int x = 0; x < bare.width(); ++x) {
      const Color a = dotted.GetPixel(x, y), b = bare.GetPixel(x, y);
      // The sign is kept: a positive difference means the dots made the pixel brighter, and a
      // darker pixel does not count as changed.
      const int d = static_cast<int>(std::lround((a.r - b.r) * 255));
      // Texture rows count from the bottom, so this keeps the lower 240 of 480 rows, 64,800
      // pixels. The limits below then ask for more than 1,296 and fewer than 25,920 changed
      // pixels.
      if (y >= bare.height() / 2) continue;
      ++lower;
      if (d > 8) ++changed;
      strongest = std::max(strongest, d);
    }
  EXPECT_GT(changed, lower / 50) << "dots on the floor below the horizon";
  EXPECT_LT(changed, lower * 2 / 5) << "dots, not a sheet";
  EXPECT_LE(strongest, 160) << "faint, never solid white";

  scene.planes->showPlanes = true;
  scene.Steps(1);
  ASSERT_EQ(scene.planes->planeVisuals().size(), 1u);
  scene.planes->SetEnabled(false);  // as after placing the animal
  EXPECT_TRUE(scene.planes->planeVisuals().empty());
  scene.planes->SetEnabled(true);
  ASSERT_EQ(scene.planes->planeVisuals().size(), 1u);
  scene.session->Reset();
  scene.Steps(1);
  EXPECT_TRUE(scene.planes->planeVisuals().empty()) << "a reset forgets the planes and their dots";
}

TEST(ArAnchorTest, AnchorsAreSceneObjectsAtThePoseOrNothing) {
  {
    // The inner block destroys this scene before the one with the failing device is built, because
    // the session state is shared and not kept per scene.
    ArScene scene;
    EXPECT_EQ(scene.anchors->AddAnchor({{0, 0, 1}}), nullptr) << "not tracking yet";
    scene.UntilTracking();
    const Pose pose{{0.5f, 0, 2}, engine::Quat::Euler({0, 30, 0})};
    ARAnchor* anchor = scene.anchors->AddAnchor(pose);
    ASSERT_NE(anchor, nullptr);
    EXPECT_NEAR((anchor->object().position() - pose.position).Length(), 0, 1e-5f);
    EXPECT_NEAR(engine::Angle(anchor->object().rotation(), pose.rotation), 0, 0.01f);
    EXPECT_NE(anchor->trackableId, 0u);
    // The Ref notices when its component has been destroyed, which a raw pointer could not. The
    // check waits a frame after RemoveAnchor.
    engine::Ref<ARAnchor> ref(anchor);
    EXPECT_TRUE(scene.anchors->RemoveAnchor(anchor));
    scene.Steps(1);
    EXPECT_FALSE(ref);
  }
  SimulatedDevice failing = ArScene::Fast();
  failing.anchorsFail = true;
  ArScene scene(failing);
  scene.UntilTracking();
  // Tracking has been reached, so the null result comes from the device's refusal and not from
  // asking too early.
  EXPECT_EQ(scene.anchors->AddAnchor({{0, 0, 1}}), nullptr);
}

/* ---- camera images of the room ---- */

// The newest CPU image, halved and mirrored into a texture as the QR bridge does.
engine::Texture Picture(ArScene& scene) {
  // The image arrives with its top row first and the texture starts at the bottom, so MirrorY is
  // what makes the picture upright. The failure check is an EXPECT because ASSERT needs a function
  // returning void.
  XRCpuImage image;
  EXPECT_TRUE(scene.cameraManager->TryAcquireLatestCpuImage(image));
  engine::Texture tex(image.width() / 2, image.height() / 2);
  image.Convert({{0, 0, image.width(), image.height()}, {tex.width(), tex.height()}, XRCpuImage::Format::RGBA32,
                 XRCpuImage::Transformation::MirrorY},
                tex.data(), tex.byteSize());
  // Disposing gives up the hold on the frame's pixels; the texture has its own copy by now.
  image.Dispose();
  return tex;
}

float Brightness(const engine::Texture& t, int x0, int y0, int w, int h) {
  // The mean of the three channels over the rectangle, from 0 for black to 1 for white. The
  // rectangle must not be empty, as the sum is divided by its area.
  float sum = 0;
  for (const Color& c : t.GetPixels(x0, y0, w, h)) sum += (c.r + c.g + c.b) / 3;
  return sum / static_cast<float>(w * h);
}

int DarkPixels(const engine::Texture& t, int x0, int y0, int w, int h) {
  int n = 0;
  // A pixel counts as dark when its channel mean is below 0.2, about 51 of 255; the comparison
  // adds 1 or 0.
  for (const Color& c : t.GetPixels(x0, y0, w, h)) n += (c.r + c.g + c.b) / 3 < 0.2f;
  return n;
}

TEST(ArCameraImageTest, FloorBelowWallsAboveAndACardOnTheRightStaysRight) {
  ArScene scene;
  scene.UntilTracking();
  engine::Texture room = Picture(scene);
  ASSERT_EQ(room.width(), 960);
  ASSERT_EQ(room.height(), 540);
  // Looking 20 degrees down with 20 degrees of view either side: floor at the bottom, wall at the top.
  EXPECT_LT(Brightness(room, 0, 0, 960, 20), 0.62f);
  EXPECT_GT(Brightness(room, 0, 520, 960, 20), 0.74f);

  const Pose device = scene.world().devicePose();
  // The card stands 0.8 m ahead and 0.25 m to the right with the device's own rotation, so its
  // front faces the phone. A picture mirrored left to right would move its dark modules into the
  // left half, which has to stay free of them.
  ASSERT_NE(scene.world().ShowCard("RIGHTSIDE", {device.position + device.forward() * 0.8f + device.right() * 0.25f,
                                                 device.rotation}),
            0);
  scene.Steps(1);
  engine::Texture card = Picture(scene);
  // Only the code's modules are that dark; the room is mid grey at its darkest.
  EXPECT_EQ(DarkPixels(room, 0, 0, 960, 540), 0);
  EXPECT_EQ(DarkPixels(card, 0, 0, 480, 540), 0);
  EXPECT_GT(DarkPixels(card, 480, 0, 480, 540), 2000);
}

TEST(ArCameraImageTest, ACardInFrontDecodesUprightAndRedrawsOnlyOnChange) {
  ArScene scene;
  scene.UntilTracking();
  const int card = scene.world().ShowCardInFront("A1B2C3D4E5F6G7H8", 0.5f);
  ASSERT_NE(card, 0);
  // A return value of 0 means that no card was shown. Lower-case text needs the QR byte mode,
  // which ends at 2953 characters, so 3000 cannot fit.
  EXPECT_EQ(scene.world().ShowCardInFront(std::string(3000, 'x')), 0) << "too long for a code";
  scene.Steps(1);
  engine::Texture pic = Picture(scene);
  auto reader = platform::qrdecode::CreateZxingDecoder();
  EXPECT_EQ(reader->Decode(pic.data(), pic.width(), pic.height()), "A1B2C3D4E5F6G7H8");

  // The counter is read after the first picture. Asking twice more and stepping in between must
  // reuse that drawing, since neither the view nor the cards have changed.
  const int drawn = scene.world().imagesDrawn();
  Picture(scene);
  scene.Steps(2);
  Picture(scene);
  EXPECT_EQ(scene.world().imagesDrawn(), drawn) << "nothing moved";
  EXPECT_TRUE(scene.world().HideCard(card));
  // The card is already gone, so hiding it a second time reports false.
  EXPECT_FALSE(scene.world().HideCard(card));
  engine::Texture gone = Picture(scene);
  // One more drawing appears although no step was run: hiding the card made the old picture stale,
  // and asking for the image drew the new one.
  EXPECT_EQ(scene.world().imagesDrawn(), drawn + 1);
  EXPECT_EQ(reader->Decode(gone.data(), gone.width(), gone.height()), std::nullopt);
}

// Frames reuse their pixel memory only when nobody holds the last image: a
// held image keeps its picture while the phone moves on, and a conversion
// remembered from an earlier frame is never handed out for a newer one.
TEST(ArCameraImageTest, AHeldImageKeepsItsPictureAndNewFramesConvertAfresh) {
  ArScene scene;
  scene.UntilTracking();
  const int card = scene.world().ShowCardInFront("HELDFRAME", 0.5f);
  ASSERT_NE(card, 0);
  scene.Steps(1);
  // A quarter-size request, which goes through the averaging path.
  auto quarter = [](const XRCpuImage& image) {
    const XRCpuImage::ConversionParams p{{0, 0, image.width(), image.height()},
                                         {image.width() / 4, image.height() / 4}, XRCpuImage::Format::RGBA32,
                                         XRCpuImage::Transformation::MirrorY};
    std::vector<std::uint8_t> out(image.GetConvertedDataSize(p));
    image.Convert(p, out.data(), out.size());
    return out;
  };

  XRCpuImage held;
  // The image is deliberately not disposed until the end of the comparison, so the frames acquired
  // in the meantime must use other memory.
  ASSERT_TRUE(scene.cameraManager->TryAcquireLatestCpuImage(held));
  const std::vector<std::uint8_t> withCard = quarter(held);
  ASSERT_TRUE(scene.world().HideCard(card));
  XRCpuImage next;
  ASSERT_TRUE(scene.cameraManager->TryAcquireLatestCpuImage(next));
  const std::vector<std::uint8_t> without = quarter(next);
  next.Dispose();
  ASSERT_NE(withCard, without) << "the card should show in the picture";
  // Converting the held image again, after a newer frame was drawn and converted, has to give the
  // very same bytes.
  EXPECT_EQ(quarter(held), withCard) << "the held frame was drawn over";
  held.Dispose();

  // Nobody holds a frame now; the next ones may reuse the memory, but must convert to their own picture.
  scene.world().ShowCardInFront("HELDFRAME", 0.5f);
  XRCpuImage again;
  ASSERT_TRUE(scene.cameraManager->TryAcquireLatestCpuImage(again));
  // If the result remembered from the frame without the card were returned for the reused memory,
  // this would equal the earlier bytes and the next check would fail.
  const std::vector<std::uint8_t> cardBack = quarter(again);
  again.Dispose();
  EXPECT_NE(cardBack, without);
  scene.world().HideAllCards();
  ASSERT_TRUE(scene.cameraManager->TryAcquireLatestCpuImage(again));
  // The comparison is byte for byte, so drawing an unchanged view twice has to give identical
  // pixels.
  EXPECT_EQ(quarter(again), without);
}

// Mean channel difference and the share of pixels more than 64 off in
// some channel, between two pictures of one size.
std::pair<double, double> Difference(const engine::Texture& a, const engine::Texture& b) {
  double sum = 0;
  int far = 0;
  // Both textures must have the same size, since the loop runs over the first one's bytes and
  // indexes both. Alpha is left out. A pixel that is off by 10, 0 and 70 adds 80 to the sum and
  // counts once as far off, because its worst channel exceeds 64.
  for (std::size_t i = 0; i < a.byteSize(); i += 4) {
    int worst = 0;
    for (int k = 0; k < 3; ++k) {
      const int d = std::abs(int(a.data()[i + k]) - int(b.data()[i + k]));
      sum += d;
      worst = std::max(worst, d);
    }
    far += worst > 64;
  }
  const double pixels = static_cast<double>(a.width()) * a.height();
  return {sum / (pixels * 3), far / pixels};
}

// While the code reader asks for the CPU image every frame and the phone
// moves, one drawing of the room serves the screen's picture and the CPU
// image; with only one of them wanted, only that one is drawn.
TEST(ArCameraImageTest, AMovingPhoneDrawsTheRoomOnceForTheScreenAndTheCpuImage) {
  struct Case {
    const char* what;
    SimulatedPlace place;
  } cases[] = {{"park", SimulatedPlace::Park}, {"living room", SimulatedPlace::Home}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArScene scene;
    engine::Input::Of(scene.rt).SetScreenSize(540, 960);
    scene.world().SetPlace(c.place);
    scene.world().ShowCardInFront("BOTHVIEWS", 0.45f, 0.16f);
    scene.cameraManager->showBackground = true;
    std::vector<engine::Texture> pictures;
    // Asking for the image inside the frame event makes both views wanted in the same frame, which
    // is the situation in which they have to share a drawing.
    scene.cameraManager->frameReceived.AddListener(
        [&](const ARCameraFrameEventArgs&) { pictures.push_back(Picture(scene)); });
    scene.UntilTracking();
    scene.Steps(2);
    for (int frame = 0; frame < 3; ++frame) {
      const int drawn = scene.world().picturesDrawn();
      // The view has to change in each round, otherwise the last picture could be reused and the
      // counter would not move.
      scene.world().Move({}, 0.3f);
      scene.Steps(1);
      EXPECT_EQ(scene.world().picturesDrawn(), drawn + 1) << "frame " << frame;
    }
    const engine::TexturePtr shown = scene.camera->backgroundTexture;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->width(), 960) << "the CPU image's width";
    // The shared picture is wider than the upright screen can show, so the camera displays a part
    // of it and the rectangle is not the whole texture.
    EXPECT_NE(scene.camera->backgroundUvRect, (engine::Rect{0, 0, 1, 1}));
    // Said to be opaque, so nothing checks it: so it is, corners left undrawn included.
    EXPECT_TRUE(shown->KnownOpaque());
    int holes = 0;
    // Starting at byte 3 and going in steps of 4 visits the alpha values; one below 255 would be a
    // hole in a picture that claims to be opaque.
    for (std::size_t i = 3; i < shown->byteSize(); i += 4) holes += shown->data()[i] != 255;
    EXPECT_EQ(holes, 0);

    // The screen sees what the full-size view shows, as closely as its own half-size picture does.
    engine::Texture full(540, 960), screen(540, 960);
    scene.world().RenderView(*scene.camera, full);
    engine::Renderer::RenderCamera(scene.rt, *scene.camera, screen);
    const auto [mean, far] = Difference(full, screen);
    EXPECT_LT(mean, 4.0);
    // One percent of 540 x 960 is 5,184 pixels, room for differences along edges but not for a
    // shifted or wrongly cropped picture.
    EXPECT_LT(far, 0.01);

    // The CPU image is the one it would be drawn alone, and its code reads.
    const engine::Texture together = pictures.back();
    scene.cameraManager->showBackground = false;
    // The two moves cancel out, so the view is the same as before but the world has changed. The
    // next request must therefore draw again, which gives a picture made for the CPU image alone
    // to compare with the shared one.
    scene.world().Move({}, 0.001f);
    scene.world().Move({}, -0.001f);
    const int drawn = scene.world().picturesDrawn();
    const engine::Texture alone = Picture(scene);
    EXPECT_EQ(scene.world().picturesDrawn(), drawn + 1);
    const auto [cpuMean, cpuFar] = Difference(together, alone);
    EXPECT_LT(cpuMean, 0.5);
    EXPECT_LT(cpuFar, 0.001);
    auto reader = platform::qrdecode::CreateZxingDecoder();
    EXPECT_EQ(reader->Decode(together.data(), together.width(), together.height()), "BOTHVIEWS");

    // The screen alone: the reader has stopped asking.
    pictures.clear();
    // Without listeners nobody acquires the image any more. The first step after this still
    // follows a frame with a request, so the counters are read after it and the second step is the
    // one measured.
    scene.cameraManager->frameReceived.RemoveAllListeners();
    scene.cameraManager->showBackground = true;
    scene.world().Move({}, 0.3f);
    scene.Steps(1);  // the reader asked in the frame before
    const int before = scene.world().picturesDrawn(), cpuBefore = scene.world().imagesDrawn();
    scene.world().Move({}, 0.3f);
    scene.Steps(1);
    EXPECT_EQ(scene.world().picturesDrawn(), before + 1);
    EXPECT_EQ(scene.world().imagesDrawn(), cpuBefore) << "no CPU image drawn while nobody asks";
    // On its own the background goes back to half the screen's width, 540 / 2 = 270, and the whole
    // texture is shown.
    EXPECT_EQ(scene.camera->backgroundTexture->width(), 270);
    EXPECT_EQ(scene.camera->backgroundUvRect, (engine::Rect{0, 0, 1, 1}));
  }
}

// The picture behind the AR camera is drawn at half the screen's size in
// each direction (rounded up) and stretched over the screen; stretched, it
// stays close to the same view drawn at the screen's size: on average a few
// levels of 255 a channel, and few pixels far off (edges of hedges, posts
// and furniture, which the half picture draws a pixel wider).
TEST(ArCameraImageTest, TheCameraBackgroundIsHalfSizeAndStretchedMatchesTheFullPicture) {
  struct Case {
    const char* what;
    SimulatedPlace place;
    int width, height;  // the screen
  } cases[] = {
      {"park", SimulatedPlace::Park, 540, 960},
      {"living room, odd screen sides round up", SimulatedPlace::Home, 541, 961},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArScene scene;
    engine::Input::Of(scene.rt).SetScreenSize(c.width, c.height);
    scene.world().SetPlace(c.place);
    scene.cameraManager->showBackground = true;
    scene.UntilTracking();
    scene.Steps(1);
    const engine::TexturePtr background = scene.camera->backgroundTexture;
    ASSERT_NE(background, nullptr);
    // Adding 1 before halving rounds up: 541 x 961 gives 271 x 481, so the last screen column and
    // row are still covered.
    EXPECT_EQ(background->width(), (c.width + 1) / 2);
    EXPECT_EQ(background->height(), (c.height + 1) / 2);

    engine::Texture full(c.width, c.height), shown(c.width, c.height);
    scene.world().RenderView(*scene.camera, full);
    // RenderCamera stretches the half-size background over the target, while RenderView above
    // draws the room directly at the screen's size, which makes it the reference.
    engine::Renderer::RenderCamera(scene.rt, *scene.camera, shown);
    double sum = 0;
    int far = 0;
    for (std::size_t i = 0; i < full.byteSize(); i += 4) {
      int worst = 0;
      for (int k = 0; k < 3; ++k) {
        const int d = std::abs(int(full.data()[i + k]) - int(shown.data()[i + k]));
        sum += d;
        worst = std::max(worst, d);
      }
      // The same measure as in Difference, with the raw count kept for the failure message.
      far += worst > 64;
    }
    const double pixels = static_cast<double>(c.width) * c.height;
    const double mean = sum / (pixels * 3);
    EXPECT_LT(mean, 4.0);
    EXPECT_LT(far / pixels, 0.01) << far << " pixels off by more than 64";
  }
  // No frames, no picture.
  ArScene scene;
  scene.cameraManager->showBackground = true;
  scene.UntilTracking();
  scene.Steps(1);
  ASSERT_NE(scene.camera->backgroundTexture, nullptr);
  scene.cameraManager->SetEnabled(false);
  // The background goes as soon as the manager is disabled, without a step, so a stale picture
  // does not stay on the screen.
  EXPECT_EQ(scene.camera->backgroundTexture, nullptr);
}

}  // namespace

namespace {

Color Mean(const engine::Texture& t, int x0, int y0, int w, int h) {
  Color sum{0, 0, 0, 0};
  // Alpha is set to 1 rather than averaged, so the result is an opaque colour. As with Brightness,
  // the rectangle must not be empty.
  for (const Color& c : t.GetPixels(x0, y0, w, h)) sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, 1};
  const float n = static_cast<float>(w * h);
  return {sum.r / n, sum.g / n, sum.b / n, 1};
}

}  // namespace

// What the phone sees from the start in each place, by the colour of parts
// of the picture (960 x 540, origin bottom left).
TEST(ArPlacesTest, TheParkAndTheLivingRoomAreSeenFromTheStart) {
  struct Part {
    const char* what;
    int x, y;
    // A plain function pointer, so the lambdas below have to stay without captures to convert to
    // it.
    bool (*looks)(Color);
  };
  // The tests compare channels with each other more than with fixed levels, so moderate shading
  // does not matter. A colour of (0.5, 0.47, 0.4) passes as gravel: red above blue, red and green
  // within 0.08, and not too dark.
  auto gravel = [](Color c) { return c.r > c.b && std::fabs(c.r - c.g) < 0.08f && c.r > 0.35f; };
  auto green = [](Color c) { return c.g > c.r + 0.08f && c.g > c.b + 0.08f; };
  auto sky = [](Color c) { return c.b > c.r + 0.1f && c.b > 0.6f; };
  auto wood = [](Color c) { return c.r > c.g + 0.08f && c.g > c.b + 0.05f; };
  // The rug needs red to lead both other channels by 0.25, which (0.6, 0.2, 0.2) does; wood such
  // as (0.6, 0.45, 0.3) leads green by just 0.15 and fails.
  auto rug = [](Color c) { return c.r > c.g + 0.25f && c.r > c.b + 0.25f; };
  auto paint = [](Color c) { return c.r > 0.65f && c.g > 0.65f && c.b > 0.6f; };
  struct Case {
    SimulatedPlace place;
    Vec3 euler;  // the device's turn: down, right
    std::vector<Part> parts;
  } cases[] = {
      {SimulatedPlace::Park, {20, 0, 0}, {{"the path ahead", 480, 20, gravel}, {"a hedge on the left", 40, 300, green},
                                          {"a hedge on the right", 920, 300, green}}},
      {SimulatedPlace::Park, {-15, 0, 0}, {{"the sky above the path", 480, 500, sky}}},
      {SimulatedPlace::Home, {20, 0, 0}, {{"the wooden floor", 900, 200, wood}, {"the painted wall beside the window", 900, 500, paint}}},
      {SimulatedPlace::Home, {55, 0, 0}, {{"the rug", 480, 270, rug}}},
  };
  for (const Case& c : cases) {
    ArScene scene;
    scene.world().SetPlace(c.place);
    scene.UntilTracking();
    // Setting the pose after tracking puts the device back at the start position, so the picture
    // does not depend on anything that happened while waiting.
    scene.world().SetDevicePose(SimulatedWorld::kStartPosition, engine::Quat::Euler(c.euler));
    scene.Steps(1);
    engine::Texture pic = Picture(scene);
    for (const Part& part : c.parts) {
      // Averaging 32 x 32 pixels evens out texture and grain. The point is the centre of the
      // square, so it must lie at least 16 pixels inside the picture; (480, 20) covers rows 4 to
      // 35.
      const Color m = Mean(pic, part.x - 16, part.y - 16, 32, 32);
      EXPECT_TRUE(part.looks(m)) << part.what << ": " << m.r << " " << m.g << " " << m.b;
    }
  }
}

TEST(ArPlacesTest, CardsOnThePlacesSpotsAreReadFromInFrontAndTheTableIsAPlane) {
  auto reader = platform::qrdecode::CreateZxingDecoder();
  for (SimulatedPlace place : {SimulatedPlace::Park, SimulatedPlace::Home}) {
    SCOPED_TRACE(place == SimulatedPlace::Park ? "park" : "home");
    ArScene scene;
    scene.world().SetPlace(place);
    const auto spots = scene.world().CardSpots();
    ASSERT_GE(spots.size(), 6u);
    const Pose spot = spots[1];
    ASSERT_NE(scene.world().ShowCard("SPOTCARD12345678", spot), 0);
    scene.UntilTracking();
    // In front of the card, turned as it is: its front faces the device.
    scene.world().SetDevicePose(spot.position - spot.forward() * 0.45f, spot.rotation);
    scene.Steps(1);
    engine::Texture pic = Picture(scene);
    EXPECT_EQ(reader->Decode(pic.data(), pic.width(), pic.height()), "SPOTCARD12345678");
  }
  // At home, looking down at the table from beside it finds its top.
  ArScene scene;
  scene.world().SetPlace(SimulatedPlace::Home);
  // The first spot in the living room lies on the table, so its height serves as the expected
  // height of the plane.
  const Pose onTable = scene.world().CardSpots()[0];
  scene.UntilTracking();
  scene.world().SetDevicePose({onTable.position.x, 1.4f, onTable.position.z - 0.7f}, engine::Quat::Euler({45, 0, 0}));
  // Twelve moves of 0.03 m make 0.36 m, past the 0.25 m needed. The pose set before them looks
  // down at 45 degrees from 0.7 m short of the spot, so the line of sight falls 0.7 m over that
  // stretch, from 1.4 m to 0.7 m above the floor.
  for (int i = 0; i < 12; ++i) {
    scene.world().Move({0.03f, 0, 0});
    scene.Steps(1);
  }
  bool table = false;
  // The floor may be detected as well, so one plane within a centimetre of the spot's height is
  // enough.
  for (const ARPlane& p : scene.planes->trackables()) table |= std::fabs(p.pose.position.y - onTable.position.y) < 0.01f;
  EXPECT_TRUE(table);
}
