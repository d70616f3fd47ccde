// The coaching overlay's fades, as one table of scripts: each row drives the
// overlay through steps and fade-off requests, runs frames, and checks the
// alpha of the clip's image and of the instruction (always the same), how
// often onFadeOffComplete was raised and which callbacks ran.
//
// The clips come from a fake decoder; while its gate is shut it cannot open
// a clip, so the player is not prepared and the overlay must not move.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "game/encounter/CoachingOverlayManager.h"
#include "platform/l10n/Localization.h"
#include "platform/l10n/Localizer.h"

using namespace kelvorn;
using engine::Runtime;
using engine::SceneObject;
using platform::l10n::Localization;

namespace {

constexpr double kFrame = 1.0 / 64;  // sums of it are exact

// Shut: Open waits until the test opens it (or the gate goes away).
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = true;
  void Set(bool o) {
    std::lock_guard lock(m);
    open = o;
    cv.notify_all();
  }
  void Wait() {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return open; });
  }
};

// Every frame of a clip is one solid colour: red for the find-a-plane clip,
// blue for the tap-to-place clip, so the texture says which clip played.
class ClipDecoder : public engine::VideoDecoder {
 public:
  explicit ClipDecoder(Gate* gate) : _gate(gate) {}
  engine::VideoInfo Open(const std::filesystem::path& file) override {
    _gate->Wait();
    _red = file.filename() == "find.mp4";
    return {8, 8, 10, 30, nullptr};
  }
  bool Read(engine::VideoFrame& out) override {
    if (_next >= 30) return false;
    out.index = _next++;
    out.rgba.clear();
    for (int i = 0; i < 64; ++i) out.rgba.insert(out.rgba.end(), {std::uint8_t(_red ? 255 : 0), 0, std::uint8_t(_red ? 0 : 255), 255});
    return true;
  }

 private:
  Gate* _gate;
  bool _red = false;
  int _next = 0;
};

struct ScopedTerms {
  Localization localization{{{"MOVE_PHONE", {"Porusz telefonem", "Move your phone"}},
                             {"TAP_PLACE", {"Dotknij, aby postawić", "Tap to place"}}}};
  Localization* previous = Localization::SetCurrent(&localization);
  ~ScopedTerms() { Localization::SetCurrent(previous); }
};

struct Overlay {
  Gate gate;
  engine::ScopedVideoDecoderFactory factory{[this] { return std::make_unique<ClipDecoder>(&gate); }};
  ScopedTerms terms;
  Runtime rt;
  CoachingOverlayManager* coaching = nullptr;
  engine::VideoPlayer* player = nullptr;
  engine::ui::RawImage* image = nullptr;
  engine::ui::Text* text = nullptr;
  int fadeOffEvents = 0;
  engine::ListenerToken token = 0;
  std::vector<std::string> called;

  Overlay() {
    auto& canvas = rt.CreateObject("Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    auto& root = rt.CreateObject("Coaching", &canvas);
    root.AddComponent<engine::ui::RectTransform>();
    auto& video = rt.CreateObject("Video", &root);
    video.AddComponent<engine::ui::RectTransform>();
    image = &video.AddComponent<engine::ui::RawImage>();
    player = &video.AddComponent<engine::VideoPlayer>();
    player->isLooping = true;
    player->targetTexture = std::make_shared<engine::Texture>(8, 8);
    image->texture = player->targetTexture;
    auto& line = rt.CreateObject("Instruction", &root);
    line.AddComponent<engine::ui::RectTransform>();
    text = &line.AddComponent<engine::ui::Text>();
    auto& localizer = line.AddComponent<platform::l10n::Localizer>();
    // As authored: hidden until the first step.
    image->color = text->color = engine::Color{1, 1, 1, 0};
    coaching = &root.AddComponent<CoachingOverlayManager>();
    coaching->m_InstructionText = text;
    coaching->localize = &localizer;
    coaching->m_FindAPlaneClip = "find.mp4";
    coaching->m_TapToPlaceClip = "tap.mp4";
    coaching->m_VideoPlayer = player;
    coaching->m_RawImage = image;
    coaching->m_Transparent = std::make_shared<engine::Texture>(2, 2);
    coaching->m_Transparent->Fill(engine::Color::Clear());
    token = CoachingOverlayManager::onFadeOffComplete.AddListener([this] { ++fadeOffEvents; });
    Step();
  }
  ~Overlay() {
    CoachingOverlayManager::onFadeOffComplete.RemoveListener(token);
    gate.Set(true);  // a worker still waiting must finish before the runtime goes
    rt.WaitForJobs();
  }
  void Step() {
    if (gate.open) rt.WaitForJobs();
    rt.Step(kFrame);
  }
  void Run(double seconds) {
    for (int i = 0, n = int(seconds / kFrame + 0.5); i < n; ++i) Step();
  }
  // A callback that records its name; "tap" also starts the next step, as
  // the AR screen's completion of the first step does.
  std::function<void()> Callback(const std::string& name) {
    if (name.empty()) return nullptr;
    return [this, name] {
      called.push_back(name);
      if (name == "tap") coaching->ShowTapToPlace("TAP_PLACE");
    };
  }
};

enum class Op { FindPlane, TapToPlace, FadeOff, Run, ShutGate, OpenGate, Expect };

struct Action {
  Op op;
  double seconds = 0;       // Run
  std::string callback;     // FadeOff: its name ("" for none)
  float alpha = 0;          // Expect: alpha of image and text
  int events = 0;           // Expect: onFadeOffComplete so far
  std::vector<std::string> called = {};  // Expect: callbacks so far, in order
};

Action FindPlane() { return {Op::FindPlane}; }
Action TapToPlace() { return {Op::TapToPlace}; }
Action FadeOff(std::string cb = "") { return {Op::FadeOff, 0, std::move(cb)}; }
Action Run(double s) { return {Op::Run, s}; }
Action ShutGate() { return {Op::ShutGate}; }
Action OpenGate() { return {Op::OpenGate}; }
Action Expect(float alpha, int events, std::vector<std::string> called = {}) {
  return {Op::Expect, 0, "", alpha, events, std::move(called)};
}

struct FadeCase {
  const char* name;
  std::vector<Action> script;
};

// One frame is 1/64 s; the clip is prepared two frames after a step starts
// (the frame after Play decodes, the next one reports it), and only
// prepared frames move a fade, hence the small tolerance.
const FadeCase kFadeCases[] = {
    {"a step fades on over a second and stays shown",
     {FindPlane(), Run(0.5), Expect(0.47f, 0), Run(0.6), Expect(1, 0), Run(1), Expect(1, 0)}},
    {"a shown step fades off over half a second; its callback runs once on completion",
     {FindPlane(), Run(1.1), Expect(1, 0), FadeOff("a"), Run(0.25), Expect(0.5f, 0), Run(0.3),
      Expect(0, 1, {"a"}), Run(1), Expect(0, 1, {"a"})}},
    {"the first plane during the fade-on: transparent at once, the completion on the next frame starts "
     "tap-to-place from transparent",
     {FindPlane(), Run(0.5), FadeOff("tap"), Expect(0, 1), Run(kFrame), Expect(0, 2, {"tap"}), Run(0.25),
      Expect(0.22f, 2, {"tap"}), Run(1), Expect(1, 2, {"tap"})}},
    {"a fade-off during a fade-off ends it at once, raises the event twice, calls only the latest callback",
     {FindPlane(), Run(1.1), FadeOff("first"), Run(0.25), Expect(0.5f, 0), FadeOff("latest"), Expect(0, 1),
      Run(kFrame), Expect(0, 2, {"latest"}), Run(1), Expect(0, 2, {"latest"})}},
    {"tap-to-place while find-a-plane is shown fades on again from transparent",
     {FindPlane(), Run(1.1), Expect(1, 0), TapToPlace(), Run(3 * kFrame), Expect(0.02f, 0), Run(1.1),
      Expect(1, 0)}},
    {"progress is frozen while the clip is not prepared",
     {ShutGate(), FindPlane(), Run(1), Expect(0, 0), FadeOff("a"), Run(1), Expect(0, 1), OpenGate(),
      Run(3 * kFrame), Expect(0, 2, {"a"})}},
    {"a step with a slow clip stays transparent until its frames are ready, then fades on",
     {ShutGate(), FindPlane(), Run(2), Expect(0, 0), OpenGate(), Run(0.5), Expect(0.47f, 0), Run(0.6),
      Expect(1, 0)}},
    {"a fade-off before any step is ignored, its callback included",
     {FadeOff("never"), Run(1), Expect(0, 0), FindPlane(), Run(1.1), Expect(1, 0), Run(1), Expect(1, 0)}},
};

TEST(CoachingOverlay, Fades) {
  for (const FadeCase& c : kFadeCases) {
    SCOPED_TRACE(c.name);
    Overlay o;
    for (std::size_t i = 0; i < c.script.size(); ++i) {
      const Action& a = c.script[i];
      SCOPED_TRACE("action " + std::to_string(i));
      switch (a.op) {
        case Op::FindPlane: o.coaching->ShowCrossPlatformFindAPlane("MOVE_PHONE"); break;
        case Op::TapToPlace: o.coaching->ShowTapToPlace("TAP_PLACE"); break;
        case Op::FadeOff: o.coaching->FadeOffCurrentUI(o.Callback(a.callback)); break;
        case Op::Run: o.Run(a.seconds); break;
        case Op::ShutGate: o.gate.Set(false); break;
        case Op::OpenGate: o.gate.Set(true); break;
        case Op::Expect:
          EXPECT_NEAR(o.image->color.a, a.alpha, 0.04f);
          EXPECT_EQ(o.text->color.a, o.image->color.a) << "image and text fade together";
          EXPECT_EQ(o.image->color.r, 1.0f) << "the fade is white throughout";
          EXPECT_EQ(o.fadeOffEvents, a.events);
          EXPECT_EQ(o.called, a.called);
          break;
      }
    }
  }
}

TEST(CoachingOverlay, AStepSetsItsClipAndLineAndTheNextStepNeverFlashesTheOldClip) {
  Overlay o;
  o.coaching->ShowCrossPlatformFindAPlane("MOVE_PHONE");
  EXPECT_EQ(o.player->url(), "find.mp4");
  EXPECT_EQ(o.text->text, "Move your phone");
  o.Run(1.1);
  EXPECT_EQ(o.player->targetTexture->GetPixel(4, 4), (engine::Color{1, 0, 0, 1}))
      << "the find-a-plane clip plays into the image";

  // The plane is found; the tap-to-place clip is slow to open.
  o.gate.Set(false);
  o.coaching->FadeOffCurrentUI(o.Callback("tap"));
  o.Run(0.6);
  ASSERT_EQ(o.called, std::vector<std::string>{"tap"});
  EXPECT_EQ(o.player->url(), "tap.mp4");
  EXPECT_EQ(o.text->text, "Tap to place");
  ASSERT_EQ(o.coaching->renderTexture(), o.player->targetTexture) << "the player's own texture is reset";
  EXPECT_EQ(o.image->texture, o.player->targetTexture);
  EXPECT_EQ(o.player->targetTexture->width(), 2) << "it takes the transparent picture's size";
  EXPECT_EQ(o.player->targetTexture->GetPixel(0, 0).a, 0.0f) << "no red frame of the old clip left";
  EXPECT_EQ(o.image->color.a, 0.0f) << "the new step waits for its clip";

  o.gate.Set(true);
  o.Run(1.1);
  EXPECT_EQ(o.image->color.a, 1.0f);
  EXPECT_EQ(o.player->targetTexture->GetPixel(4, 4), (engine::Color{0, 0, 1, 1})) << "now the tap clip shows";
}

TEST(CoachingOverlay, TheInstructionFollowsTheLanguage) {
  Overlay o;
  o.terms.localization.SetLanguage("Polish");
  o.coaching->ShowTapToPlace("TAP_PLACE");
  EXPECT_EQ(o.text->text, "Dotknij, aby postawić");
}

}  // namespace
