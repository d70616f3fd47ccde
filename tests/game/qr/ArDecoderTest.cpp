/*
 * Drives the AR scanning path frame by frame, from a simulated camera through the bridge to the
 * decoder and its announcement. In a sampling frame the decoder copies a centred square from the
 * bridge's texture and hands it to a background job. The job publishes its text, and a later
 * sampling pass on the main thread announces it. Tests therefore step to a sampling frame, wait
 * for the jobs, then step to the next one. Latches hold a job in the middle to fix the order of
 * events between the threads. The last tests exercise the finished event by itself, including use
 * from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Camera.h"
#include "game/qr/ARCamera4QRCode.h"
#include "game/qr/QRCodeDecodeController4AR.h"
#include "platform/ar/ARCameraManager.h"
#include "platform/ar/ARSession.h"
#include "platform/ar/ARSessionOrigin.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/ar/SimulatedWorld.h"
#include "platform/qrdecode/QrDecoder.h"
#include "platform/qrdecode/QrDraw.h"

using namespace kelvorn;
using platform::qrdecode::RowOrder;

namespace {

constexpr double kFrame = 1.0 / 60;

// Holds a decode until released.
struct Latch {
  // One mutex guards both flags, and one condition variable serves both directions, so each side
  // must wait with a predicate on its own flag.
  std::mutex m;
  std::condition_variable cv;
  bool open = false, entered = false;
  void Release() {
    // The flag stays set, so a release that comes before the wait is not lost and later waits pass
    // straight through.
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock lock(m);
    // Set before blocking, so that the test thread can learn that the job is inside the decode and
    // act while it is held there.
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  // Called from the test thread. Without it a stop or a destroy could happen before the job had
  // begun, and the test would prove nothing.
  void WaitEntered() {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return entered; });
  }
};

struct Options {
  int cameraWidth = 1920, cameraHeight = 1080;
  bool sessionOn = true;
  bool realDecoder = false;  // zxing instead of the scripted answer
  bool withBridge = true;
};

// The AR half of the scan screen: session, origin with the AR camera and its
// camera manager, the bridge and the decoder; a scripted QR decoder unless
// the real one is asked for.
struct ArScanScene {
  // The device, the answer, the counter and the factory are declared before the runtime, so they
  // are built first and destroyed after it. The runtime and its jobs use them.
  platform::ar::ScopedSimulatedDevice device;
  std::function<std::optional<std::string>(const std::uint8_t*, int, int)> answer =
      [](const std::uint8_t*, int, int) { return std::nullopt; };
  // Atomic because the decode job raises it while the test thread may read it.
  std::atomic<int> decodes{0};
  std::unique_ptr<platform::qrdecode::ScopedDecoderFactory> factory;
  engine::Runtime rt;
  platform::ar::ARSession* session = nullptr;
  platform::ar::ARCameraManager* cameraManager = nullptr;
  ARCamera4QRCode* bridge = nullptr;
  QRCodeDecodeController4AR* decoder = nullptr;
  std::vector<std::string> announced;

  // Device is static, so it can be called here before the other members exist.
  explicit ArScanScene(Options o = {}) : device(Device(o)) {
    if (!o.realDecoder)
      factory = std::make_unique<platform::qrdecode::ScopedDecoderFactory>([this](const platform::qrdecode::DecoderOptions& opt) {
        EXPECT_TRUE(opt.tryRotate);
        EXPECT_TRUE(opt.tryInverted);
        return std::make_shared<platform::qrdecode::FunctionDecoder>(
            [this](const std::uint8_t* px, int w, int h, RowOrder rows) {
              // The block must arrive with its bottom row first, the order in which the texture
              // stores its pixels.
              EXPECT_EQ(rows, RowOrder::BottomFirst);
              ++decodes;
              return answer(px, w, h);
            });
      });
    rt.RegisterScene("chryste_panie", [&](engine::Runtime& r, engine::Scene&) {
      session = &r.CreateObject("AR Session").AddComponent<platform::ar::ARSession>();
      session->SetEnabled(o.sessionOn);
      auto& origin = r.CreateObject("AR Session Origin");
      auto& cam = r.CreateObject("AR Camera", &origin);
      cameraManager = &cam.AddComponent<platform::ar::ARCameraManager>();
      cameraManager->showBackground = false;
      origin.AddComponent<platform::ar::ARSessionOrigin>().camera = &cam.AddComponent<engine::Camera>();
      if (o.withBridge) {
        bridge = &r.CreateObject("ARCamera4QRCode").AddComponent<ARCamera4QRCode>();
        bridge->m_CameraManager = cameraManager;
      }
      // The decoder's e_DeviceController is left unset on purpose: it has to find the bridge in
      // the scene by itself.
      decoder = &r.CreateObject("QRCodeDecodeController4AR").AddComponent<QRCodeDecodeController4AR>();
      decoder->onQRScanFinished.AddListener([this](std::string text) { announced.push_back(std::move(text)); });
    });
    rt.LoadScene("chryste_panie");
  }
  static platform::ar::SimulatedDevice Device(const Options& o) {
    platform::ar::SimulatedDevice d;
    // The shortest start-up, one frame for each stage, still leaves pass 0 without a camera image.
    // The first usable sampling frame is therefore pass 15.
    d.checkFrames = 1;
    d.initializeFrames = 1;
    d.cameraWidth = o.cameraWidth;
    d.cameraHeight = o.cameraHeight;
    return d;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) rt.Step(kFrame);
  }
  // Steps until the decoder's next sampling frame has run.
  void ToNextSample() {
    // framerate counts finished passes, so framerate - 1 is the index of the pass just run. With a
    // spacing of 15 the loop stops after passes 0, 15, 30 and so on. It steps at least once, so a
    // call made on a sampling frame moves on to the next one.
    do rt.Step(kFrame);
    while ((decoder->framerate - 1) % QRCodeDecodeController4AR::SampleEveryFrames != 0);
  }
};

TEST(ArDecoderTest, HalfSizeTexturesAndTheCentredSquareOfTheShorterSide) {
  struct Case {
    const char* what;
    int cameraWidth, cameraHeight;
    int textureWidth, textureHeight, block, offsetX, offsetY;
  };
  // Second row traced: 1439 / 2 is 719 and 1079 / 2 is 539, so the square has side 539 and starts
  // at (719 - 539) / 2 = 90. The longer side gets the offset and the shorter one gets 0.
  const Case cases[] = {
      {"a phone's 1920 x 1080", 1920, 1080, 960, 540, 540, 210, 0},
      {"odd sides are halved and truncated", 1439, 1079, 719, 539, 539, 90, 0},
      {"portrait", 1080, 1920, 540, 960, 540, 0, 210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArScanScene scene({.cameraWidth = c.cameraWidth, .cameraHeight = c.cameraHeight});
    engine::TexturePtr seen;  // the texture of the frame, kept here past its destruction
    scene.cameraManager->frameReceived.AddListener(
        [&](const platform::ar::ARCameraFrameEventArgs&) { seen = scene.bridge->GetCapture(); });
    std::vector<std::uint8_t> given;
    scene.answer = [&](const std::uint8_t* px, int w, int h) {
      // Four bytes per pixel are copied on the job's thread. The test may read them only after
      // WaitForJobs has returned.
      given.assign(px, px + static_cast<std::size_t>(w) * h * 4);
      return std::nullopt;
    };
    scene.Steps(1);  // pass 0: no frame yet
    EXPECT_EQ(scene.decoder->blocksSampled(), 0);
    scene.ToNextSample();
    scene.rt.WaitForJobs();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->width(), c.textureWidth);
    EXPECT_EQ(seen->height(), c.textureHeight);
    EXPECT_EQ(scene.decoder->W, c.textureWidth);
    EXPECT_EQ(scene.decoder->H, c.textureHeight);
    EXPECT_EQ(scene.decoder->blockWidth, c.block);
    ASSERT_EQ(scene.decoder->blocksSampled(), 1);
    // The block handed over is that square of the texture, 8-bit, alpha 255.
    std::vector<Color32> expected(static_cast<std::size_t>(c.block) * c.block);
    // The expected block is built through float colours and ToColor32, a different route from the
    // bytes the decoder received, so a wrong offset or a flipped row would show in the comparison.
    CustomQRCodeDecodeController::ToColor32(seen->GetPixels(c.offsetX, c.offsetY, c.block, c.block), expected.data());
    ASSERT_EQ(given.size(), expected.size() * 4);
    EXPECT_EQ(0, std::memcmp(given.data(), expected.data(), given.size()));
  }
}

TEST(ArDecoderTest, SamplesEveryFifteenthFrameAndDestroysEveryTextureInItsPass) {
  ArScanScene scene;
  // Weak pointers watch the textures without keeping them alive. A shared pointer here would
  // itself cause the leak that the loop looks for.
  std::vector<std::weak_ptr<engine::Texture>> made;
  scene.cameraManager->frameReceived.AddListener(
      [&](const platform::ar::ARCameraFrameEventArgs&) { made.push_back(scene.bridge->GetCapture()); });
  std::vector<int> sampledAt;
  for (int frame = 0; frame < 50; ++frame) {
    const int before = scene.decoder->blocksSampled();
    scene.rt.Step(kFrame);
    // A running job could otherwise still be busy when the textures are counted, and the next
    // sampling pass could find the decoder occupied.
    scene.rt.WaitForJobs();
    if (scene.decoder->blocksSampled() > before) sampledAt.push_back(scene.decoder->framerate - 1);
    int alive = 0;
    for (auto& w : made) alive += !w.expired();
    EXPECT_EQ(alive, 0) << "after pass " << frame;
    EXPECT_EQ(scene.bridge->GetCapture(), nullptr);
    EXPECT_EQ(scene.bridge->Width(), 0);
    EXPECT_EQ(scene.bridge->GetPixels(0, 0, 1, 1), std::nullopt);
  }
  EXPECT_GT(made.size(), 40u) << "a texture every frame once tracking";
  EXPECT_TRUE(scene.bridge->isPlaying);
  EXPECT_EQ(sampledAt, (std::vector<int>{15, 30, 45})) << "pass 0 came before the first camera frame";
}

TEST(ArDecoderTest, WithTheSessionOffNothingIsSampledAndNoTextureExists) {
  ArScanScene scene({.sessionOn = false});
  for (int i = 0; i < 40; ++i) {
    scene.rt.Step(kFrame);
    EXPECT_EQ(scene.bridge->GetCapture(), nullptr);
  }
  EXPECT_FALSE(scene.bridge->isPlaying);
  EXPECT_EQ(scene.decoder->blocksSampled(), 0);
  EXPECT_EQ(scene.decodes.load(), 0);
  // The pass counter runs on even when there is nothing to sample, so the sampling rhythm does not
  // depend on when the camera starts.
  EXPECT_EQ(scene.decoder->framerate, 40);
}

TEST(ArDecoderTest, AnnouncesOnceUntilReset) {
  ArScanScene scene;
  scene.answer = [](const std::uint8_t*, int, int) { return std::optional<std::string>("CODE-1"); };
  scene.ToNextSample();  // frame 0: not playing
  scene.ToNextSample();  // frame 15: sampled
  scene.rt.WaitForJobs();
  // The job does not call listeners itself. It leaves its text for the main thread, which looks at
  // it in a sampling pass.
  EXPECT_TRUE(scene.announced.empty()) << "announced at the next sampling frame";
  scene.ToNextSample();
  EXPECT_EQ(scene.announced, std::vector<std::string>{"CODE-1"});
  // Sixty steps cover four sampling frames, enough for a repeated announcement or an extra decode
  // to show up.
  scene.Steps(60);
  scene.rt.WaitForJobs();
  EXPECT_EQ(scene.announced.size(), 1u);
  EXPECT_EQ(scene.decodes.load(), 1) << "no sampling while announced";
  scene.decoder->Reset();
  // Two sampling frames are needed again after the reset: one to start the decode and one to
  // announce its text.
  scene.ToNextSample();
  scene.rt.WaitForJobs();
  scene.ToNextSample();
  EXPECT_EQ(scene.announced.size(), 2u);
}

TEST(ArDecoderTest, StopWorkThenStartWorkReadsNothingUntilTheBridgeIsActivatedAgain) {
  ArScanScene scene;
  scene.answer = [](const std::uint8_t*, int, int) { return std::optional<std::string>("CODE-2"); };
  scene.Steps(2);
  // StopWork also halts the bridge, while StartWork clears just the decoder's own flag. That is
  // why decoding() is false below and yet no texture arrives.
  scene.decoder->StopWork();
  scene.decoder->StartWork();
  EXPECT_FALSE(scene.decoder->decoding());
  scene.Steps(60);
  scene.rt.WaitForJobs();
  EXPECT_EQ(scene.decodes.load(), 0);
  EXPECT_TRUE(scene.announced.empty());
  EXPECT_EQ(scene.bridge->GetCapture(), nullptr);

  // Switching the object off and on runs the bridge's enabling again, which is what brings the
  // camera images back.
  scene.bridge->object().SetActive(false);
  scene.bridge->object().SetActive(true);
  // Any 15 consecutive passes contain one sampling frame, so 31 hold at least two. The 15 after
  // the wait supply one more, in which a finished text can be announced.
  scene.Steps(31);
  scene.rt.WaitForJobs();
  scene.Steps(15);
  EXPECT_EQ(scene.announced, std::vector<std::string>{"CODE-2"});
}

TEST(ArDecoderTest, ADecodeErrorIsLoggedAndScanningGoesOn) {
  ArScanScene scene;
  std::atomic<int> calls{0};
  scene.answer = [&](const std::uint8_t*, int, int) -> std::optional<std::string> {
    // The first call throws and the later ones succeed, which separates an error that ends one
    // decode from one that would end scanning.
    if (calls++ == 0) throw std::runtime_error("broken block");
    return "CODE-3";
  };
  engine::LogCapture log;
  scene.ToNextSample();
  scene.ToNextSample();
  scene.rt.WaitForJobs();
  EXPECT_TRUE(log.Contains("Decode Error: broken block"));
  // The failed job has to clear this flag, because a sampling pass starts no decode while it is
  // set.
  EXPECT_FALSE(scene.decoder->decoding());
  scene.ToNextSample();  // samples again
  scene.rt.WaitForJobs();
  scene.ToNextSample();
  EXPECT_EQ(scene.announced, std::vector<std::string>{"CODE-3"});
}

TEST(ArDecoderTest, AFailingDecodeDoesNotUndoAStop) {
  ArScanScene scene;
  Latch latch;
  scene.answer = [&](const std::uint8_t*, int, int) -> std::optional<std::string> {
    latch.Wait();
    throw std::runtime_error("late failure");
  };
  scene.ToNextSample();
  scene.ToNextSample();
  latch.WaitEntered();
  // The stop falls while the job is held inside the decode, so the job's error handling runs after
  // it and could overwrite the stopped state.
  scene.decoder->StopWork();
  latch.Release();
  scene.rt.WaitForJobs();
  // The flag is true here although no job is left: it means that sampling is blocked, whether by a
  // running decode or by a stop.
  EXPECT_TRUE(scene.decoder->decoding()) << "still stopped";
  EXPECT_TRUE(scene.decoder->tempDecodeing);
}

TEST(ArDecoderTest, AConversionFailureReleasesTheImageAndIsReported) {
  // 1 / 2 is 0 in whole numbers, so the requested texture has no pixels and the conversion fails.
  ArScanScene scene({.cameraWidth = 1, .cameraHeight = 1});  // halves to nothing
  engine::LogCapture log;
  scene.Steps(5);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "CPU image conversion"));
  // The camera image has to be given back on the failing path too, or the frames that follow would
  // pile up unreleased images.
  EXPECT_FALSE(scene.bridge->image.valid());
  EXPECT_FALSE(scene.bridge->isPlaying);
  EXPECT_EQ(scene.decoder->blocksSampled(), 0);
}

TEST(ArDecoderTest, WithoutABridgeTheDecoderSaysSoAndDoesNothing) {
  // Created before the scene, so that a message logged while the scene loads is caught as well.
  engine::LogCapture log;
  ArScanScene scene({.withBridge = false});
  scene.Steps(20);
  EXPECT_TRUE(log.Contains("the Device Controller is not exsit,Please Drag DeviceCamera from project to Hierarchy"));
  EXPECT_EQ(scene.decodes.load(), 0);
}

TEST(ArDecoderTest, FindsTheBridgeInTheSceneWhenNotSet) {
  ArScanScene scene;
  EXPECT_EQ(scene.decoder->e_DeviceController, nullptr);
  // The lookup happens in the first step and not while the scene loads, so a bridge created after
  // the decoder could still be found.
  scene.Steps(1);
  EXPECT_EQ(scene.decoder->e_DeviceController.get(), scene.bridge);
}

TEST(ArDecoderTest, ACodeCardInTheRoomIsDecodedThroughTheArCamera) {
  ArScanScene scene({.realDecoder = true});
  platform::ar::SimulatedWorld::Of(scene.rt).ShowCardInFront("K7Q2M9X4B1T8W3Z6", 0.55f, 0.2f, "Seal");
  ASSERT_TRUE(scene.rt.RunUntil(
      [&] {
        // Waiting in every check makes the outcome depend on simulated frames and not on how fast
        // the machine decodes.
        scene.rt.WaitForJobs();
        return !scene.announced.empty();
      },
      3.0));
  EXPECT_EQ(scene.announced, std::vector<std::string>{"K7Q2M9X4B1T8W3Z6"});
}

// A decode that ends between a pass's two reads of the result block: the pass
// must not start a second decode over the pending result (whose text the
// announcement reads); it announces the first one instead.
TEST(ArDecoderTest, ADecodeEndingBetweenThePassReadsIsAnnouncedNotDecodedOver) {
  ArScanScene scene;
  Latch latch;
  scene.answer = [&](const std::uint8_t*, int, int) -> std::optional<std::string> {
    latch.Wait();  // only the first decode is held; a second would pass at once
    return "CODE-1";
  };
  scene.ToNextSample();  // frame 0: not playing
  scene.ToNextSample();  // frame 15: sampled, the decode held
  latch.WaitEntered();
  bool ended = false;
  scene.decoder->result().betweenReads = [&] {
    // The hook may run again in later passes, and just its first call may release the latch and
    // wait.
    if (ended) return;
    ended = true;
    latch.Release();
    // Waiting here forces the unlucky order: the pass has made its first read, and the job
    // finishes completely before the second.
    scene.rt.WaitForJobs();  // the decode has published its text and flags
  };
  scene.ToNextSample();  // frame 30
  ASSERT_TRUE(ended);
  EXPECT_EQ(scene.decodes.load(), 1) << "a second decode started over the pending result";
  EXPECT_EQ(scene.announced, std::vector<std::string>{"CODE-1"}) << "announced in the pass that saw it end";
  scene.Steps(60);
  scene.rt.WaitForJobs();
  EXPECT_EQ(scene.decodes.load(), 1) << "nothing sampled while announced";
  EXPECT_EQ(scene.announced.size(), 1u);
}

TEST(ArDecoderTest, ADecoderDestroyedDuringADecodeDropsTheLateResult) {
  ArScanScene scene;
  Latch latch;
  scene.answer = [&](const std::uint8_t*, int, int) -> std::optional<std::string> {
    latch.Wait();
    return "TOO-LATE";
  };
  scene.ToNextSample();
  scene.ToNextSample();
  latch.WaitEntered();
  // Confirms the premise: without a running decode the destruction below would have no late result
  // to drop.
  ASSERT_TRUE(scene.decoder->decodeRunning());
  // The decoder pointer dangles from here on, so the rest of the test uses the scene's other
  // members alone.
  scene.rt.DestroyImmediate(&scene.decoder->object());
  latch.Release();
  scene.rt.WaitForJobs();
  scene.Steps(20);
  EXPECT_TRUE(scene.announced.empty());
}

TEST(ArDecoderTest, StaticPicturesDecodeOrFail) {
  EXPECT_EQ(QRCodeDecodeController4AR::DecodeByStaticPic(platform::qrdecode::DrawQrCode("STATIC-PIC")), "STATIC-PIC");
  auto blank = std::make_shared<engine::Texture>(64, 64);
  blank->Fill(engine::Color::White());
  // Failure comes back as an ordinary string, so a caller has to compare the text to tell it from
  // a decoded code.
  EXPECT_EQ(QRCodeDecodeController4AR::DecodeByStaticPic(blank), "decode failed!");
}

TEST(QRScanFinishedEventTest, ListenersComeAndGoFromOtherThreadsWhileItIsRaised) {
  QRScanFinishedEvent event;
  std::atomic<int> permanent{0}, transient{0};
  event.AddListener([&](std::string) { ++permanent; });
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      while (!stop.load()) {
        auto token = event.AddListener([&](std::string) { ++transient; });
        EXPECT_TRUE(event.RemoveListener(token));
        // A token is good for one removal. The second attempt must report false and must not
        // remove a listener that another thread has just added.
        EXPECT_FALSE(event.RemoveListener(token));
      }
    });
  for (int i = 0; i < 2000; ++i) event.Invoke("X");
  // Must come before the joins, since the threads loop until they see it.
  stop = true;
  for (auto& t : threads) t.join();
  // The permanent listener gets exactly one call per raise, however the list changes around it.
  // The transient count depends on timing and is not checked.
  EXPECT_EQ(permanent.load(), 2000);
  EXPECT_EQ(event.ListenerCount(), 1u);
}

TEST(QRScanFinishedEventTest, ChangesDuringARaiseApplyFromTheNextAndAThrowIsLogged) {
  QRScanFinishedEvent event;
  std::vector<std::string> order;
  // The first listener captures this variable by reference, so it sees the token assigned further
  // down and not the zero.
  engine::ListenerToken second = 0;
  event.AddListener([&](std::string t) {
    order.push_back("first " + t);
    // The removal happens while "a" is being raised, yet the second listener still gets "a",
    // because the raise works with the listeners present at its start.
    event.RemoveListener(second);
    event.AddListener([&](std::string u) { order.push_back("added " + u); });
  });
  second = event.AddListener([&](std::string t) {
    order.push_back("second " + t);
    throw std::runtime_error("listener broke");
  });
  engine::LogCapture log;
  event.Invoke("a");
  EXPECT_TRUE(log.Contains("listener broke"));
  // The first listener adds another listener during this raise too, but that one would first be
  // called by a third raise. Hence "added b" appears once.
  event.Invoke("b");
  EXPECT_EQ(order, (std::vector<std::string>{"first a", "second a", "first b", "added b"}));
}

}  // namespace
