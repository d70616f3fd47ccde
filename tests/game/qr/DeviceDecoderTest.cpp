/*
 * Runs the camera and QR decode controllers frame by frame in a small scene and checks when a
 * picture is sampled, which block the decoder gets and when a text is announced. ScanScene puts a
 * synthetic feed and a scripted decoder behind the controllers; a test sets the script, starts the
 * camera, enables the decoder, then steps frames. Pixels go from the feed to a centred square of
 * bytes, then to a decode on a worker thread, whose result a later sampled frame announces.
 * DecodeLog and Latch are shared with that worker, so both lock a mutex.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "game/qr/CustomDeviceCameraController.h"
#include "game/qr/CustomQRCodeDecodeController.h"
#include "platform/camera/FeedFactory.h"
#include "platform/camera/SyntheticFeed.h"
#include "platform/camera/VirtualCameraFeed.h"
#include "platform/qrdecode/QrDecoder.h"
#include "platform/qrdecode/QrDraw.h"

using namespace kelvorn;
using engine::Color;
using platform::camera::SyntheticFeed;
using platform::qrdecode::RowOrder;
using Read = SyntheticFeed::Read;

namespace {

// What the decoder was given, recorded from the worker thread.
struct DecodeLog {
  struct Call {
    int width, height;
    RowOrder rows;
    std::vector<std::uint8_t> firstPixels;  // the first 16 bytes
  };
  // Guards calls, which the worker appends to while the test thread reads; mutable so that the
  // const Calls can lock it.
  mutable std::mutex mutex;
  std::vector<Call> calls;
  // Returns a copy made under the lock, so a caller can index it even if a decode is being added
  // at that moment.
  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex);
    return calls;
  }
};

// Holds a decode until released: the decode is "slow" for as long as the test wants.
struct Latch {
  std::mutex m;
  std::condition_variable cv;
  // Set once and not set back, so a Wait after Release returns at once. Tests that let a second
  // decode run after the held one depend on this.
  bool open = false;
  bool entered = false;
  void Release() {
    std::lock_guard lock(m);
    open = true;
    // Wait and WaitEntered share one condition variable, so both kinds of waiter are woken and
    // each checks its own flag.
    cv.notify_all();
  }
  // Runs on the worker, inside the scripted answer. It reports its arrival before blocking, and
  // the predicate also honours a Release that came first, so the order of the two calls does not
  // matter.
  void Wait() {
    std::unique_lock lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  }
  // Lets the test go on only once the worker is inside the decode; otherwise the test could act
  // before there was a running decode to act on.
  void WaitEntered() {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return entered; });
  }
};

// The smallest scan screen: a preview widget, the camera and the decoder,
// with the test double feed and a scripted QR decoder. One per case.
struct ScanScene {
  // The factory below hands out this one instance each time, so reads and start counts add up
  // across camera restarts, and the feed can still be asked after its component is gone.
  std::shared_ptr<SyntheticFeed> feed = std::make_shared<SyntheticFeed>();
  // Called on the worker without a lock, so it has to be set before the decoder is enabled.
  // nullopt means that the block held no code.
  std::function<std::optional<std::string>()> answer = [] { return std::nullopt; };
  DecodeLog decodes;
  platform::camera::ScopedFeedFactory feeds{[this] { return feed; }};
  platform::qrdecode::ScopedDecoderFactory decoders{[this](const platform::qrdecode::DecoderOptions& o) {
    EXPECT_TRUE(o.tryRotate);
    EXPECT_TRUE(o.tryInverted);
    return std::make_shared<platform::qrdecode::FunctionDecoder>(
        [this](const std::uint8_t* px, int w, int h, RowOrder rows) {
          {
            // Held just for the push and let go before answer runs. A latched answer would
            // otherwise keep the mutex and block a test thread in Calls.
            std::lock_guard lock(decodes.mutex);
            // Copied because the controller reuses its block. Four pixels of 4 bytes must exist,
            // which holds for any sampled block, as its side is above 100.
            decodes.calls.push_back({w, h, rows, std::vector<std::uint8_t>(px, px + 16)});
          }
          return answer();
        });
  }};
  // Declared after the factories, the script and the log, so it is destroyed before them and they
  // outlive its jobs and components.
  engine::Runtime rt;
  engine::ui::RawImage* preview = nullptr;
  engine::ui::AspectRatioFitter* fitter = nullptr;
  CustomDeviceCameraController* camera = nullptr;
  CustomQRCodeDecodeController* decoder = nullptr;
  engine::SceneObject* decoderObject = nullptr;
  std::vector<std::string> announced;
  std::vector<int> announcedAt;  // decoder frame of each announcement
  // Runs inside the listener, so still within the decoder's own frame pass, right after the text
  // is recorded.
  std::function<void()> onAnnounce;

  // The scene is loaded before the constructor returns, so the component pointers are ready for
  // use. Without withPreview the widget exists but the camera is not given it; without linkDecoder
  // the decoder has to find the camera itself.
  explicit ScanScene(bool withPreview = true, bool linkDecoder = true) {
    rt.RegisterScene("Scan", [=, this](engine::Runtime& r, engine::Scene&) {
      auto& p = r.CreateObject("Preview");
      p.AddComponent<engine::ui::RectTransform>();
      preview = &p.AddComponent<engine::ui::RawImage>();
      fitter = &p.AddComponent<engine::ui::AspectRatioFitter>();
      auto& c = r.CreateObject("DeviceCamera");
      camera = &c.AddComponent<CustomDeviceCameraController>();
      if (withPreview) camera->previewImage = preview;
      camera->previewImageStartColor = Color{0, 0, 0, 1};
      camera->previewAspectFitter = fitter;
      decoderObject = &r.CreateObject("Decoder");
      decoder = &decoderObject->AddComponent<CustomQRCodeDecodeController>();
      if (linkDecoder) decoder->e_DeviceController = camera;
      decoder->SetEnabled(false);  // as on the scan screen: switched on later
    });
    rt.LoadScene("Scan");
  }

  // The camera running with its first picture; the decoder not yet on.
  void StartCamera(int width, int height) {
    // A width of 0 leaves the feed's picture alone, for tests that set their own or want a feed
    // that has none yet.
    if (width > 0) feed->SetFrame(width, height, Color{0.5f, 0.5f, 0.5f, 1});
    rt.Step(1.0 / 60);  // camera Start: opens and plays
    rt.Step(1.0 / 60);  // first picture: started
  }

  void EnableDecoder() {
    // Added before the decoder is switched on, so no announcement is lost. The decoder's frame
    // counter stood still while it was off, so the next step is its frame 0.
    decoder->onQRScanFinished.AddListener([this](std::string text) {
      announced.push_back(text);
      // The counter has already moved on when listeners run: an announcement in frame 15 sees 16,
      // and 15 is recorded.
      announcedAt.push_back(decoder->framerate - 1);
      if (onAnnounce) onAnnounce();
    });
    decoder->SetEnabled(true);
  }

  // One frame; with sync, a decode it started has finished when it returns.
  void Frame(bool sync = true) {
    rt.Step(1.0 / 60);
    // Pass false while a Latch holds the decode: this wait would never end, since the thread that
    // must release the latch is the one waiting.
    if (sync) rt.WaitForJobs();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Decoder frames (counted from 0) at which the feed was read, over n frames.
  std::vector<int> SampledFrames(int n) {
    std::vector<int> at;
    for (int i = 0; i < n; ++i) {
      // Taken before the step, because the step raises the counter.
      const int frame = decoder->framerate;
      const std::size_t before = feed->reads.size();
      Frame();
      if (feed->reads.size() != before) at.push_back(frame);
    }
    return at;
  }
};

}  // namespace

/* ---- sampling ---- */

TEST(DeviceDecoder, SamplesOnFrames0And15And30Only) {
  ScanScene s;
  s.StartCamera(1280, 720);
  s.EnableDecoder();
  // 46 frames are 0 to 45, hence four multiples of 15. The script finds nothing and each frame
  // waits for its decode, so neither a standing result nor a running decode holds back a sample.
  EXPECT_EQ(s.SampledFrames(46), (std::vector<int>{0, 15, 30, 45}));
  EXPECT_EQ(s.decodes.Calls().size(), 4u);
}

// The offset along the longer side is half the difference, rounded down: 1281 x 720 gives 561 / 2
// = 280, and 101 x 140 gives 39 / 2 = 19. The feed read, the controller's fields, the buffer and
// the decoder call must all agree on the side.
TEST(DeviceDecoder, TheBlockIsTheCentredSquareOfTheShorterSide) {
  struct Case {
    const char* what;
    int w, h;
    Read read;
  } cases[] = {
      {"landscape 1280 x 720", 1280, 720, {280, 0, 720, 720}},
      {"portrait 720 x 1280", 720, 1280, {0, 280, 720, 720}},
      {"640 x 480", 640, 480, {80, 0, 480, 480}},
      {"an odd difference halves down", 1281, 720, {280, 0, 720, 720}},
      {"just above the minimum", 101, 140, {0, 19, 101, 101}},
  };
  for (const auto& c : cases) {
    ScanScene s;
    s.StartCamera(c.w, c.h);
    s.EnableDecoder();
    s.Frame();
    ASSERT_EQ(s.feed->reads.size(), 1u) << c.what;
    EXPECT_EQ(s.feed->reads[0], c.read) << c.what;
    EXPECT_EQ(s.decoder->blockWidth, c.read.w) << c.what;
    EXPECT_EQ(s.decoder->W, c.w);
    EXPECT_EQ(s.decoder->H, c.h);
    ASSERT_EQ(s.decodes.Calls().size(), 1u) << c.what;
    auto call = s.decodes.Calls()[0];
    EXPECT_EQ(call.width, c.read.w) << c.what;
    EXPECT_EQ(call.height, c.read.w) << c.what;
    EXPECT_EQ(call.rows, RowOrder::BottomFirst) << "the feed's own row order";
    EXPECT_EQ(s.decoder->targetColorARR->size(), static_cast<std::size_t>(c.read.w) * c.read.w);
  }
}

// The limit is exclusive: 100 is refused, while 101 is taken in the test above. The 31 frames
// include the sampling points 0, 15 and 30, and with no sample taken blockWidth keeps its initial
// 350 and no buffer is allocated.
TEST(DeviceDecoder, PicturesOf100PixelsOrLessAreNeverSampled) {
  struct Case {
    const char* what;
    int w, h;
  } cases[] = {
      {"not started: 16 x 16", 0, 0},
      {"100 pixels high", 640, 100},
      {"100 pixels wide", 100, 640},
  };
  for (const auto& c : cases) {
    ScanScene s;
    s.StartCamera(c.w, c.h);
    // Shows that the empty read list comes from the picture's size and not from a camera that is
    // not running.
    ASSERT_TRUE(s.camera->isPlaying()) << c.what;
    s.EnableDecoder();
    s.Frames(31);
    EXPECT_TRUE(s.feed->reads.empty()) << c.what;
    EXPECT_FALSE(s.decoder->isInit) << c.what;
    EXPECT_EQ(s.decoder->blockWidth, 350) << c.what;
    EXPECT_FALSE(s.decoder->targetColorARR) << c.what;
  }
}

TEST(DeviceDecoder, TheBlockKeepsItsSideAndRowsAndTruncatesChannels) {
  ScanScene s;
  // Each pixel tells where it came from: red = x, green = y (as bytes, with
  // half a step added so truncation gives the whole number back); blue tests
  // the rounding: 0.5 must become 127, 1.0 must become 255.
  s.feed->readColor = [](int x, int y) {
    return Color{(x + 0.5f) / 255, (y + 0.5f) / 255, x % 2 ? 1.0f : 0.5f, 0.25f};
  };
  s.StartCamera(200, 120);  // block 120 at (40, 0)
  s.EnableDecoder();
  s.Frame();
  ASSERT_TRUE(s.decoder->targetColorARR);
  const auto& block = *s.decoder->targetColorARR;
  ASSERT_EQ(block.size(), 120u * 120u);
  for (auto [bx, by] : {std::pair{0, 0}, {1, 0}, {119, 0}, {0, 1}, {57, 33}, {119, 119}}) {
    // Rows are stored one after another, 120 entries each. For (57, 33) the index is 57 + 33 * 120
    // = 4017, and the feed column is 40 + 57 = 97: red 97, green 33 and, 97 being odd, blue 255.
    const Color32 p = block[bx + by * 120];
    EXPECT_EQ(p.r, 40 + bx) << bx << "," << by;
    EXPECT_EQ(p.g, by) << bx << "," << by;
    EXPECT_EQ(p.b, (40 + bx) % 2 ? 255 : 127) << bx << "," << by;
    EXPECT_EQ(p.a, 255) << "alpha is always opaque";
  }
  // and the decoder was handed those bytes
  auto calls = s.decodes.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].firstPixels, (std::vector<std::uint8_t>{40, 0, 127, 255, 41, 0, 255, 255, 42, 0, 127, 255,
                                                               43, 0, 255, 255}));
}

// The expected bytes follow from clamping to 0..1, multiplying by 255 and dropping the fraction:
// 0.999 gives 254.745, so 254. NaN needs its own answer, because it fails every ordered comparison
// and converting it to an integer is undefined.
TEST(DeviceDecoder, ChannelConversion) {
  struct Case {
    float in;
    std::uint8_t out;
  } cases[] = {
      {1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {0.999f, 254},
      {1.5f, 255}, {-0.2f, 0},                                      // outside 0..1: clamped
      {std::nextafter(1.0f, 0.0f), 254},                            // just below 1 truncates
      {128.0f / 255, 128}, {std::nextafter(128.0f / 255, 0.0f), 127},  // either side of a step
      {-0.0f, 0}, {1e-40f, 0},                                      // negative zero, a denormal
      {std::numeric_limits<float>::infinity(), 255}, {-std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},                 // no byte to take: black
  };
  for (const auto& c : cases) {
    // Alpha goes in as 0 and must come out as 255, so the input alpha has no say.
    std::vector<Color> in{{c.in, c.in, c.in, 0}};
    Color32 out{};
    CustomQRCodeDecodeController::ToColor32(in, &out);
    EXPECT_EQ(out, (Color32{c.out, c.out, c.out, 255})) << c.in;
  }
}

TEST(DeviceDecoder, ACameraPictureIsHandedOverAsItsFloatReadWouldGive) {
  // The feed's own bytes, not colours it was told to answer with: every
  // channel byte and alphas down to 0 in the centred square.
  engine::Texture picture(300, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 300; ++x) {
      std::uint8_t* p = picture.data() + (static_cast<std::size_t>(y) * 300 + x) * 4;
      // Bytes wrap at 256. The square covers columns 22 to 277, which is 256 in a row, so red
      // takes every byte value; since 3 is odd, y * 3 does the same for alpha over the 256 rows.
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = static_cast<std::uint8_t>(y * 3);
    }
  ScanScene s;
  s.feed->SetFrame(picture);
  // Zero sizes keep the picture set above; a positive width would replace it with plain grey.
  s.StartCamera(0, 0);
  s.EnableDecoder();
  s.Frame();
  ASSERT_EQ(s.feed->reads, (std::vector<Read>{{22, 0, 256, 256}}));
  std::vector<Color32> expected(256 * 256);
  CustomQRCodeDecodeController::ToColor32(s.feed->texture()->GetPixels(22, 0, 256, 256), expected.data());
  ASSERT_TRUE(s.decoder->targetColorARR);
  EXPECT_TRUE(*s.decoder->targetColorARR == expected);
  // Entry 5 is column 22 + 5 = 27 of row 0: red 27, green 0, blue 27 xor 0 = 27. The picture's
  // alpha there is 0, yet the result is opaque.
  EXPECT_EQ(s.decoder->targetColorARR->at(5), (Color32{27, 0, 27, 255}));
  ASSERT_EQ(s.decodes.Calls().size(), 1u);
  EXPECT_EQ(s.decodes.Calls()[0].firstPixels,
            (std::vector<std::uint8_t>{22, 0, 22, 255, 23, 0, 23, 255, 24, 0, 24, 255, 25, 0, 25, 255}));
}

TEST(DeviceDecoder, APictureThatShrinksIsReadAsItsLargestCentredSquare) {
  ScanScene s;
  s.StartCamera(1280, 720);
  s.EnableDecoder();
  s.Frame();  // frame 0 fixes the block at 720
  ASSERT_EQ(s.decoder->blockWidth, 720);
  s.feed->SetFrame(640, 480, Color::White());  // a smaller camera now
  // Frames 1 to 15, so exactly one sampling point falls in; the second run covers 16 to 30.
  s.Frames(15);
  ASSERT_EQ(s.feed->reads.size(), 2u);
  EXPECT_EQ(s.feed->reads[1], (Read{80, 0, 480, 480})) << "never larger than the picture";
  EXPECT_EQ(s.decodes.Calls()[1].width, 480);
  EXPECT_EQ(s.decoder->blockWidth, 720) << "the fixed side stays";
  EXPECT_EQ(s.decoder->targetColorARR->size(), 720u * 720u) << "allocated once";
  s.feed->SetFrame(1280, 720, Color::White());
  s.Frames(15);
  EXPECT_EQ(s.feed->reads[2], (Read{280, 0, 720, 720}));
}

/* ---- announcing ---- */

TEST(DeviceDecoder, AnnouncesOnceUntilResetEvenWithTheCodeHeldInView) {
  ScanScene s;
  s.answer = [] { return std::optional<std::string>("Kx7pQ2mZr9TbW4nL"); };  // always in view
  s.StartCamera(1280, 720);
  s.EnableDecoder();
  // Frames 0 to 99. The text stands from its announcement on, so the sampling points 30, 45, 60,
  // 75 and 90 must pass without a read.
  s.Frames(100);
  EXPECT_EQ(s.announced, (std::vector<std::string>{"Kx7pQ2mZr9TbW4nL"}));
  EXPECT_EQ(s.announcedAt, (std::vector<int>{15})) << "found at frame 0, announced at the next sampled frame";
  EXPECT_EQ(s.feed->reads.size(), 1u) << "nothing sampled while the result stands";
  EXPECT_TRUE(s.decoder->decoding());
  EXPECT_TRUE(s.decoder->tempDecodeing);
  EXPECT_EQ(s.decoder->dataText(), "Kx7pQ2mZr9TbW4nL");

  s.decoder->Reset();  // frame 100 now
  s.Frames(31);        // samples at 105, announces at 120
  EXPECT_EQ(s.announced.size(), 2u);
  EXPECT_EQ(s.announcedAt.back(), 120);
}

TEST(DeviceDecoder, ResetInsideAListenerRearmsAtTheNextSampledFrame) {
  ScanScene s;
  s.answer = [] { return std::optional<std::string>("Ab3dEf5gHi7jKl9M"); };
  s.StartCamera(1280, 720);
  // The reset happens inside the announcing pass, and that pass must not sample as well.
  // Announcing at 15 and sampling again at 30 makes a cycle of 30 frames.
  s.onAnnounce = [&] { s.decoder->Reset(); };
  s.EnableDecoder();
  auto sampled = s.SampledFrames(76);
  EXPECT_EQ(sampled, (std::vector<int>{0, 30, 60}));
  EXPECT_EQ(s.announcedAt, (std::vector<int>{15, 45, 75}));
  EXPECT_FALSE(s.decoder->tempDecodeing);
}

TEST(DeviceDecoder, NoSecondDecodeStartsWhileOneRuns) {
  ScanScene s;
  auto latch = std::make_shared<Latch>();
  s.answer = [latch] {
    latch->Wait();
    return std::optional<std::string>();
  };
  s.StartCamera(1280, 720);
  s.EnableDecoder();
  s.Frame(false);  // frame 0: the decode starts and waits
  latch->WaitEntered();
  for (int i = 0; i < 45; ++i) s.Frame(false);  // 15, 30, 45 come and go
  EXPECT_EQ(s.feed->reads.size(), 1u) << "the block belongs to the running decode";
  EXPECT_TRUE(s.decoder->decodeRunning());
  latch->Release();
  s.rt.WaitForJobs();
  // Frames 46 to 60. The latch is open by now, so the second decode runs straight through and the
  // wait in each frame can end.
  s.Frames(15);  // frame 60 samples again
  EXPECT_EQ(s.feed->reads.size(), 2u);
}

// A decode that ends between a pass's two reads of the result block: the pass
// must not start a second decode over the pending result (whose text the
// announcement reads); it announces the first one instead.
TEST(DeviceDecoder, ADecodeEndingBetweenThePassReadsIsAnnouncedNotDecodedOver) {
  ScanScene s;
  auto latch = std::make_shared<Latch>();
  s.answer = [latch] {
    latch->Wait();  // only the first decode is held; a second would pass at once
    return std::optional<std::string>("Kx7pQ2mZr9TbW4nL");
  };
  s.StartCamera(1280, 720);
  s.EnableDecoder();
  s.Frame(false);  // frame 0: the decode starts and is held
  latch->WaitEntered();
  bool ended = false;
  // The pass calls this between its two reads. Waiting for the job here puts the end of the decode
  // exactly in that gap on each run, instead of leaving it to thread timing. The flag turns later
  // calls into no-ops.
  s.decoder->result().betweenReads = [&] {
    if (ended) return;
    ended = true;
    latch->Release();
    s.rt.WaitForJobs();  // the decode has published its text and flags
  };
  for (int i = 0; i < 15; ++i) s.Frame(false);  // up to frame 15
  // Without proof that the hook ran, the checks below would say nothing about the gap.
  ASSERT_TRUE(ended);
  EXPECT_EQ(s.decodes.Calls().size(), 1u) << "a second decode started over the pending result";
  EXPECT_EQ(s.feed->reads.size(), 1u);
  EXPECT_EQ(s.announced, std::vector<std::string>{"Kx7pQ2mZr9TbW4nL"}) << "announced in the pass that saw it end";
  EXPECT_EQ(s.announcedAt, std::vector<int>{15});
  s.Frames(60);
  EXPECT_EQ(s.decodes.Calls().size(), 1u) << "nothing sampled while announced";
  EXPECT_EQ(s.announced.size(), 1u);
}

TEST(DeviceDecoder, ADecoderErrorIsSwallowedAndScanningGoesOn) {
  ScanScene s;
  // Thrown on the worker thread. The error has to end there and the running state has to be
  // cleared, or the samples at 15 and 30 would not take place.
  s.answer = []() -> std::optional<std::string> { throw std::runtime_error("broken block"); };
  s.StartCamera(1280, 720);
  s.EnableDecoder();
  engine::LogCapture log;
  EXPECT_EQ(s.SampledFrames(31), (std::vector<int>{0, 15, 30}));
  EXPECT_TRUE(s.announced.empty());
  EXPECT_FALSE(s.decoder->decoding());
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0) << "nothing is logged";
}

/* ---- lifetime ---- */

TEST(DeviceDecoder, DestroyedWhileADecodeRunsNoCrashAndNoAnnouncement) {
  struct Case {
    const char* what;
    bool wholeScene;
  } cases[] = {{"the decoder object destroyed", false}, {"the scene unloaded", true}};
  for (const auto& c : cases) {
    ScanScene s;
    auto latch = std::make_shared<Latch>();
    s.answer = [latch] {
      latch->Wait();
      return std::optional<std::string>("Kx7pQ2mZr9TbW4nL");
    };
    s.StartCamera(1280, 720);
    s.EnableDecoder();
    s.Frame(false);
    latch->WaitEntered();
    if (c.wholeScene) {
      s.rt.RegisterScene("Other", [](engine::Runtime&, engine::Scene&) {});
      s.rt.LoadSceneAsync("Other");
      s.Frame(false);  // the load completes: the scan scene and its components go
      EXPECT_FALSE(s.feed->isPlaying()) << "the camera goes with its component";
    } else {
      s.rt.DestroyImmediate(s.decoderObject);
    }
    latch->Release();  // the late result lands in the shared block only
    s.rt.WaitForJobs();
    // The decoder component is gone by now, so this uses Frame, which does not touch it;
    // SampledFrames would read its counter.
    for (int i = 0; i < 40; ++i) s.Frame();
    EXPECT_TRUE(s.announced.empty()) << c.what;
  }
}

/* ---- controls ---- */

TEST(DeviceDecoder, StopWorkSilencesAndStopsTheCameraStartWorkResumes) {
  ScanScene s;
  s.answer = [] { return std::optional<std::string>("Kx7pQ2mZr9TbW4nL"); };
  s.StartCamera(1280, 720);
  s.EnableDecoder();
  s.decoder->StopWork();
  // The frame counter goes on while work is stopped: these frames take it from 0 to 30, and the
  // restart begins at 31.
  s.Frames(31);
  EXPECT_TRUE(s.feed->reads.empty());
  EXPECT_TRUE(s.announced.empty());
  EXPECT_FALSE(s.camera->isPlaying());
  EXPECT_EQ(s.preview->texture, nullptr) << "the preview is cleared";

  s.decoder->StartWork();
  // Checked before any further step, because StartWork must start the camera and clear both flags
  // within the call.
  EXPECT_TRUE(s.camera->isPlaying());
  EXPECT_FALSE(s.decoder->decoding());
  EXPECT_FALSE(s.decoder->tempDecodeing);
  s.Frames(45);  // 31 is no sampled frame; the restarted feed is read at 45 and announced at 60
  EXPECT_EQ(s.announced.size(), 1u);
  EXPECT_EQ(s.preview->texture, s.feed->texture()) << "the restart showed the picture again";
}

TEST(DeviceDecoder, FindsTheCameraInTheSceneOrSaysItIsMissing) {
  {
    ScanScene s(true, false);  // decoder not linked: it finds the camera
    s.StartCamera(1280, 720);
    s.EnableDecoder();
    s.Frame();
    EXPECT_EQ(s.decoder->e_DeviceController.get(), s.camera);
    EXPECT_EQ(s.feed->reads.size(), 1u);
  }
  {
    ScanScene s(true, false);
    // Removed before the decoder's first frame, so its search of the scene finds no camera.
    // s.camera must not be used after this.
    s.rt.DestroyImmediate(&s.camera->object());
    engine::LogCapture log;
    s.EnableDecoder();
    s.Frames(31);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                             "the Device Controller is not exsit,Please Drag DeviceCamera from project to Hierarchy"));
    EXPECT_TRUE(s.feed->reads.empty());
  }
}

// Failure comes back as the text "decode failed!", for a picture without a code and for a null
// picture alike, so a caller has to compare with that string.
TEST(DeviceDecoder, DecodeByStaticPic) {
  auto code = platform::qrdecode::DrawQrCode("Zz0yXw1vUt2sRq3P", 6, 4);
  EXPECT_EQ(CustomQRCodeDecodeController::DecodeByStaticPic(code), "Zz0yXw1vUt2sRq3P");
  auto rgb = std::make_shared<engine::Texture>(code->width(), code->height(), engine::TextureFormat::RGB8);
  rgb->ReadPixels(*code, 0, 0, code->width(), code->height(), 0, 0);
  EXPECT_EQ(CustomQRCodeDecodeController::DecodeByStaticPic(rgb), "Zz0yXw1vUt2sRq3P") << "an RGB picture";
  auto plain = std::make_shared<engine::Texture>(200, 200);
  plain->Fill(Color::White());
  EXPECT_EQ(CustomQRCodeDecodeController::DecodeByStaticPic(plain), "decode failed!");
  EXPECT_EQ(CustomQRCodeDecodeController::DecodeByStaticPic(nullptr), "decode failed!");
}

/* ---- the camera controller ---- */

TEST(DeviceCamera, APreviewIsRequired) {
  // Created before the scene, so that errors logged while it loads are captured too.
  engine::LogCapture log;
  ScanScene s(false);
  s.StartCamera(1280, 720);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error: Preview Image Can't Be Null "));
  EXPECT_FALSE(s.camera->dWebCam());
  EXPECT_FALSE(s.camera->isPlaying());
  EXPECT_EQ(s.feed->startCount, 0);
}

TEST(DeviceCamera, ThePreviewShowsTheFeedOnceStarted) {
  ScanScene s;
  s.feed->SetFrame(1280, 720, Color::White());
  // Stepped by hand instead of through StartCamera, to see the state between opening the feed and
  // its first picture.
  s.rt.Step(1.0 / 60);  // opens and plays
  EXPECT_EQ(s.camera->dWebCam(), s.feed);
  EXPECT_EQ(s.preview->color, (Color{0, 0, 0, 1})) << "the start colour until the feed has started";
  EXPECT_EQ(s.preview->texture, nullptr);
  s.rt.Step(1.0 / 60);
  EXPECT_EQ(s.preview->color, Color::White());
  EXPECT_EQ(s.preview->texture, s.feed->texture());
  EXPECT_FLOAT_EQ(s.fitter->aspectRatio, 1280.0f / 720.0f);
}

TEST(DeviceCamera, SwitchingMirrorsTheFrontCameraAndEachRestartFlipsAgain) {
  ScanScene s;
  s.preview->object().SetLocalScale({2, 3, 1});
  s.StartCamera(1280, 720);
  EXPECT_EQ(s.preview->object().localScale().x, 2);

  struct Step {
    const char* what;
    std::function<void()> act;
    CameraMode mode;
    float scaleX;
  } steps[] = {
      {"rear to front: mirrored", [&] { s.camera->swithCamera(); }, CameraMode::Front, -2},
      {"front to rear: not mirrored", [&] { s.camera->swithCamera(); }, CameraMode::Rear, 2},
      {"third switch ends on front", [&] { s.camera->swithCamera(); }, CameraMode::Front, -2},
      {"a restart while front negates again", [&] { s.camera->StopWork(); s.camera->StartWork(); },
       CameraMode::Front, 2},
  };
  // The steps build on each other, so the table's order counts. A start on the front camera flips
  // the sign of the x scale it finds: 2 becomes -2, and the restart turns -2 into 2. The size of x
  // and all of y stay as they were.
  for (const auto& step : steps) {
    step.act();
    s.rt.Step(1.0 / 60);  // the restarted feed reports started
    EXPECT_EQ(s.camera->cameraMode, step.mode) << step.what;
    EXPECT_EQ(s.preview->object().localScale().x, step.scaleX) << step.what;
    EXPECT_EQ(s.preview->object().localScale().y, 3) << step.what;
  }
  EXPECT_EQ(s.feed->facing(), platform::camera::Facing::Front);

  s.camera->cameraMode = CameraMode::None;
  s.camera->swithCamera();
  EXPECT_EQ(s.camera->cameraMode, CameraMode::Rear) << "none goes to rear";
}

TEST(DeviceCamera, TorchAndFocusGoToTheFeed) {
  ScanScene s;
  s.StartCamera(1280, 720);
  s.camera->toggleTorch();
  EXPECT_TRUE(s.camera->isTorchOn);
  EXPECT_EQ(s.feed->torch, std::optional<bool>(true));
  s.camera->toggleTorch();
  EXPECT_FALSE(s.camera->isTorchOn);
  EXPECT_EQ(s.feed->torch, std::optional<bool>(false));
  s.camera->tapFocus();
  EXPECT_EQ(s.feed->focusCount, 1);
  EXPECT_EQ(ToString(CameraMode::Front), "Front");
}

/* ---- for real: a drawn code held in front of the virtual camera ---- */

TEST(DeviceDecoder, ReadsACodeHeldInFrontOfTheVirtualCamera) {
  // ScanScene is not used here because it installs the scripted decoder. Only the feed is
  // replaced, so the drawn code goes through the default decoder.
  auto card = std::make_shared<platform::camera::VirtualCameraFeed>();
  platform::camera::ScopedFeedFactory feeds([&] { return card; });
  engine::Runtime rt;
  CustomQRCodeDecodeController* decoder = nullptr;
  rt.RegisterScene("Scan", [&](engine::Runtime& r, engine::Scene&) {
    auto& p = r.CreateObject("Preview");
    auto& preview = p.AddComponent<engine::ui::RawImage>();
    auto& cam = r.CreateObject("DeviceCamera").AddComponent<CustomDeviceCameraController>();
    cam.previewImage = &preview;
    decoder = &r.CreateObject("Decoder").AddComponent<CustomQRCodeDecodeController>();  // finds the camera
  });
  rt.LoadScene("Scan");
  std::vector<std::string> announced;
  decoder->onQRScanFinished.AddListener([&](std::string t) { announced.push_back(t); });
  card->SetSettings({.x = 40, .rotation = 20, .tiltX = 15});
  card->Show("mN4bV5cX6zL7kJ8h", "Seal");
  // Frame 0 sees no picture yet (16 x 16); 15 samples; 30 announces.
  for (int i = 0; i < 61; ++i) {
    rt.Step(1.0 / 60);
    rt.WaitForJobs();
  }
  EXPECT_EQ(announced, (std::vector<std::string>{"mN4bV5cX6zL7kJ8h"})) << "once, though still in view";
  EXPECT_EQ(decoder->blockWidth, 720);
}
