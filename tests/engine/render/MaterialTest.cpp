// A material's named floats: shared by the renderers that hold it, unset
// names read as 0, and only real changes count as changes.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/QuadRenderer.h"

using namespace engine;

// Both tests write through SetFloat and read the outcome back: the first goes through two
// renderers holding one Material, the second follows the version counter of a material no renderer
// holds.
TEST(Material, NamedFloatsAreSharedByEveryRendererThatHoldsIt) {
  Runtime rt;
  auto shared = std::make_shared<Material>("Blur");
  auto& a = rt.CreateObject("A").AddComponent<QuadRenderer>();
  auto& b = rt.CreateObject("B").AddComponent<QuadRenderer>();
  a.material = shared;
  b.material = shared;

  EXPECT_FALSE(shared->HasFloat("_BlurStrength"));
  EXPECT_EQ(shared->GetFloat("_BlurStrength"), 0.0f) << "a property never set reads as 0";

  // Written through a and read through b, so a renderer that kept its own copy of the material
  // would fail here.
  a.material->SetFloat("_BlurStrength", 0.008f);
  EXPECT_TRUE(b.material->HasFloat("_BlurStrength"));
  EXPECT_FLOAT_EQ(b.material->GetFloat("_BlurStrength"), 0.008f);
  EXPECT_FALSE(shared->HasFloat("_blurstrength")) << "names are case-sensitive";
  EXPECT_EQ(shared->name(), "Blur");
}

TEST(Material, OnlyARealChangeCountsAsOne) {
  Material m;
  m.SetFloat("_BlurStrength", 0);
  // GetFloat gives 0 before and after this call, so comparing values alone would miss the new
  // name.
  EXPECT_EQ(m.version(), 1u) << "a new property is a change, even at 0";
  m.SetFloat("_BlurStrength", 0);
  EXPECT_EQ(m.version(), 1u);
  m.SetFloat("_BlurStrength", 1);
  m.SetFloat("_Other", 2);
  // One counter spans all names: 0 to 1 makes it 2, adding _Other makes it 3.
  EXPECT_EQ(m.version(), 3u);
  EXPECT_FLOAT_EQ(m.GetFloat("_BlurStrength"), 1);
  EXPECT_FLOAT_EQ(m.GetFloat("_Other"), 2);
}
