// The animals' voices, called by their animations' events, and the end of
// the game that the end whale's template plays.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/Game.h"
#include "engine/audio/AudioSystem.h"
#include "engine/prefs/PreferenceStore.h"
#include "game/progress/PrefsKey.h"
#include "game/progress/ScoreScreenController.h"
#include "game/rescue/DolphinsScream.h"
#include "game/rescue/EndAnimController.h"
#include "game/rescue/PlayVoice.h"
#include "game/rescue/SeagullAudioController.h"
#include "game/rescue/WalrusAudioController.h"
#include "game/screens/ScreenManager.h"
#include "tests/game/rescue/RescueScene.h"

using namespace kelvorn;
using namespace rescue_test;
using engine::SceneObject;

namespace {

// An animal whose animation calls `method` on `component` at each listed time.
template <typename T>
T& Voiced(RescueScene& s, std::vector<std::pair<float, std::string>> events, float length,
          std::function<void(T&, engine::AudioSource&)> setUp) {
  // Filled inside the Instantiate callback, which has run by the time the reference is returned.
  // setUp is called in there too, so the component has its clips before its first frame.
  T* made = nullptr;
  s.rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("Animal");
    auto& audio = root.AddComponent<engine::AudioSource>();
    // A default that setUp may replace; the PlayVoice test relies on it staying Own.
    audio.clip = Clip("Own");
    made = &root.AddComponent<T>();
    setUp(*made, audio);
    auto clip = std::make_shared<engine::anim::AnimationClip>(length);
    for (auto& [at, method] : events) clip->AddEvent(at, method);
    engine::anim::ControllerBuilder b;
    // The clip loops, so an event recurs once per `length` seconds. A test that wants it once must
    // stop before the second pass.
    b.State("Swim", clip).Default().Loop();
    root.AddComponent<engine::anim::Animator>().controller = b.Build();
    return &root;
  });
  return *made;
}

TEST(AnimalVoices, EachEventPlaysItsClipAndAStartReplacesWhatWasSounding) {
  struct Case {
    const char* what;
    std::vector<std::string> events;           // called in this order, one per frame
    std::vector<std::string> heard;            // clips started, in order
    std::vector<std::string> stillSounding;    // at the end
  };
  const std::vector<Case> walrus = {
      {"idle", {"IdleVoice"}, {"MorsIdle"}, {"MorsIdle"}},
      {"fight", {"FightScream"}, {"Mors1"}, {"Mors1"}},
      {"turn cuts the fight", {"FightScream", "TurnVoice"}, {"Mors1", "Mors2"}, {"Mors2"}},
  };
  for (const auto& c : walrus) {
    SCOPED_TRACE(std::string("walrus: ") + c.what);
    RescueScene s;
    // No events are given: the methods are called by name below, in place of the animation.
    auto& w = Voiced<WalrusAudioController>(s, {}, 10, [](WalrusAudioController& w, engine::AudioSource& a) {
      w.audio = &a;
      w.mors1 = Clip("Mors1");
      w.mors2 = Clip("Mors2");
      w.morsIdle = Clip("MorsIdle");
    });
    for (auto& e : c.events) {
      EXPECT_TRUE(w.CallMethod(e)) << e << " is an animation event";
      // A frame after each call, so that the second start finds a clip already sounding and has
      // something to replace.
      s.Steps(1);
    }
    EXPECT_EQ(s.audio->ClipNames(), c.heard);
    std::vector<std::string> sounding;
    for (auto& p : s.audio->Playing()) sounding.push_back(p.clip);
    EXPECT_EQ(sounding, c.stillSounding);
  }

  // The gull's cry: the second clip replaces the first at once, so one call
  // of mewa2 is heard; the blur events do nothing.
  RescueScene s;
  auto& gull = Voiced<SeagullAudioController>(s, {{0.5f, "SeagullVoice"}, {0.6f, "BlurOff"}, {0.7f, "BlurOn"}}, 2,
                                              [](SeagullAudioController& g, engine::AudioSource& a) {
                                                g.audio = &a;
                                                g.mewa1 = Clip("Mewa1");
                                                g.mewa2 = Clip("Mewa2");
                                              });
  s.RunTo(1);
  // The list of started clips keeps Mewa1 although it was cut off; what still sounds is checked
  // separately through Playing().
  EXPECT_EQ(s.audio->ClipNames(), (std::vector<std::string>{"Mewa1", "Mewa2"}));
  ASSERT_EQ(s.audio->Playing().size(), 1u);
  EXPECT_EQ(s.audio->Playing()[0].clip, "Mewa2");
  EXPECT_EQ(gull.audio->clip->name(), "Mewa2");
  for (auto& p : s.audio->played()) {
    if (p.clip == "Mewa1") {
      EXPECT_EQ(p.stopTime, p.startTime) << "cut off in the frame it began";
    }
  }
}

TEST(AnimalVoices, PlayVoiceUsesItsOwnSourceAndChangeClipKeepsTheOtherClip) {
  RescueScene s;
  auto& voice = Voiced<PlayVoice>(s, {{0.25f, "PlayAudio"}, {0.5f, "ChangeClip"}, {0.75f, "PlayAudio"}}, 1,
                                  [](PlayVoice& v, engine::AudioSource&) { v.otherclip = Clip("Other", 0.1); });
  // setUp leaves audio unset, so a source found here was fetched by the component itself.
  ASSERT_TRUE(voice.audio) << "taken from its own object";
  s.RunTo(0.3);
  EXPECT_EQ(s.audio->ClipNames(), (std::vector<std::string>{"Own"}));
  s.RunTo(0.8);
  // ChangeClip itself starts the first Other at 0.5 s, and PlayAudio the second at 0.75 s. The
  // clip lasts 0.1 s, so the first is over before the second begins.
  EXPECT_EQ(s.audio->ClipNames(), (std::vector<std::string>{"Own", "Other", "Other"}))
      << "after ChangeClip, PlayAudio plays the other clip too";
}

TEST(AnimalVoices, TheDolphinScreamsAtMostOncePerWaitingTime) {
  // Its animation asks for a scream every 5 s; the first at 1 s.
  RescueScene s;
  auto& dolphin = Voiced<DolphinsScream>(s, {{1, "Scream"}}, 5, [](DolphinsScream& d, engine::AudioSource& a) {
    d.audio = &a;
    a.clip = Clip("Scream", 0.5);
  });
  EXPECT_FLOAT_EQ(dolphin.waitingTime, 15);
  s.RunTo(30);
  std::vector<double> at;
  for (auto& p : s.audio->played()) at.push_back(p.startTime);
  // Asked at 1, 6, 11, 16, 21, 26: 6 and 11 fall within 15 s of 1, 21 and
  // 26 within 15 s of 16.
  ASSERT_EQ(at.size(), 2u);
  // Two frames of tolerance, since an event is delivered on a frame and not at its exact time.
  EXPECT_NEAR(at[0], 1, 2 * kFrame);
  EXPECT_NEAR(at[1], 16, 2 * kFrame);

  // Called directly: 10 s after a scream nothing, 15 s after it again.
  RescueScene t;
  auto& d = Voiced<DolphinsScream>(t, {}, 100, [](DolphinsScream& d, engine::AudioSource& a) {
    d.audio = &a;
    a.clip = Clip("Scream", 0.5);
  });
  t.Steps(1);
  d.Scream();
  EXPECT_FALSE(d.timeToScream);
  t.RunTo(t.now() + 10);
  // Ten seconds in, the call is refused and does not restart the wait: five seconds later, 15 s
  // after the first scream, the flag is set again.
  d.Scream();
  EXPECT_EQ(t.audio->Count("Scream"), 1);
  t.RunTo(t.now() + 5);
  EXPECT_TRUE(d.timeToScream);
  d.Scream();
  EXPECT_EQ(t.audio->Count("Scream"), 2);
}

/* ---- the end of the game ---- */

bool ScoreScreenShown() {
  auto* sm = ScreenManager::Instance();
  auto* active = sm ? sm->ActiveScreen() : nullptr;
  return active && dynamic_cast<ScoreScreenController*>(active) && active->object().activeInHierarchy();
}

TEST(EndAnimController, StoresTheScreenFadesAt12sAndOpensTheScoreScreenAt149s) {
  // Declared before the session so that the simulated device is in place when the game is built
  // and outlives it: locals are destroyed in reverse order.
  platform::ar::ScopedSimulatedDevice device(Phone(platform::ar::DeviceAvailability::Unsupported));
  content::GameSession game{content::GameSession::Options{}};
  auto& rt = game.runtime();
  rt.RunFor(0.5, kFrame);
  SceneObject* fade = nullptr;
  rt.Instantiate([&](engine::Runtime& r) {
    auto& root = r.CreateObject("EndWhale");
    r.DontDestroyOnLoad(&root);  // it must not go with a scene change it does not make
    fade = &r.CreateObject("Fade", &root);
    fade->AddComponent<engine::anim::Animator>().controller = HoldsPlay();
    root.AddComponent<EndAnimController>().fadeBackground = fade->GetComponent<engine::anim::Animator>();
    return &root;
  });
  EXPECT_FALSE(rt.prefs().HasKey(PrefsKey::SCREEN)) << "before its first frame";
  rt.Step(kFrame);
  // Taken after the whale's first frame, because the 12 s and 14.9 s are counted from there.
  const double started = rt.time().time;
  EXPECT_EQ(rt.prefs().GetString(PrefsKey::SCREEN), "ScoreScreen");

  // Runs whole frames and stops before one would pass t. The 1e-9 absorbs rounding, so a frame
  // that lands on t is run; the 1e-6 that some calls below take off is larger and keeps such a
  // frame out.
  auto runTo = [&](double t) {
    while (rt.time().time + kFrame <= t + 1e-9) rt.Step(kFrame);
  };
  // Whatever the player does meanwhile: here, taps all over the screen.
  for (double t = 1; t < 11.5; t += 1.5) {
    runTo(started + t);
    engine::Input::Of(rt).Tap({540, 300});
  }
  runTo(started + 12 - 1e-6);
  EXPECT_FALSE(RescueScene::Fired(fade));
  rt.Step(kFrame);
  EXPECT_TRUE(RescueScene::Fired(fade)) << "the fade at 12 s";
  runTo(started + 14.9 - 1e-6);
  EXPECT_FALSE(ScoreScreenShown());
  EXPECT_EQ(rt.activeScene()->name(), "MenuScene");
  // Remembered so that the score screen can be shown to be another object than the one active
  // until now.
  const auto before = ScreenManager::Instance()->ActiveScreen();
  // The request falls at 14.9 s; the half second leaves the screen time to open.
  rt.RunFor(0.5, kFrame);
  EXPECT_TRUE(ScoreScreenShown()) << "asked for at 14.9 s";
  EXPECT_NE(ScreenManager::Instance()->ActiveScreen(), before);
  EXPECT_TRUE(ScreenManager::Instance()->screenDataList().empty()) << "the back stack is cleared";
}

}  // namespace
