// A colour track also tints a world picture (a quad), so a template can
// fade its murk or its background in the world, not only widgets.

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/render/QuadRenderer.h"
#include "engine/ui/Graphic.h"
#include "tests/engine/anim/AnimTestSupport.h"

using namespace engine;
using namespace engine::anim;

TEST(AnimationTracks, AColorTrackTintsAQuadAndAWidgetKeepsItsOwnColour) {
  auto clip = std::make_shared<AnimationClip>(1);
  clip->ColorTrack("Murk", {{0, Color::White()}, {1, {1, 1, 1, 0}}});
  clip->ColorTrack("Label", {{0, Color::Black()}});
  ControllerBuilder b;
  b.State("Fade", clip);
  LogCapture log;
  Runtime rt;
  auto& root = anim_test::MakeAnimated(rt, b.Build(), "Scene", [](Runtime& r, SceneObject& root) {
    r.CreateObject("Murk", &root).AddComponent<QuadRenderer>();
    // A part with both: the widget is what a colour track means there.
    auto& label = r.CreateObject("Label", &root);
    label.AddComponent<ui::Graphic>();
    label.AddComponent<QuadRenderer>();
  });
  anim_test::Frames(rt, 16, 1.0 / 64);
  EXPECT_NEAR(root.FindChild("Murk")->GetComponent<QuadRenderer>()->color.a, 0.75f, 1e-4);
  EXPECT_EQ(root.FindChild("Label")->GetComponent<ui::Graphic>()->color, Color::Black());
  EXPECT_EQ(root.FindChild("Label")->GetComponent<QuadRenderer>()->color, Color::White());
  EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
}
