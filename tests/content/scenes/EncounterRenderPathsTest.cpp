// The 2D encounter on a phone's screen drawn by the renderer's fast paths
// looks as the plain per-pixel rasterizer draws it: backdrop, animal, its
// nets or oil, bubbles and the interface over them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "content/Game.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/encounter/SeeIn2dScreen.h"
#include "game/screens/ScreenManager.h"

using namespace kelvorn;

TEST(EncounterRenderPaths, FastFramesMatchThePlainRasterizer) {
  for (Animal animal : {Animal::Dolphin, Animal::BlueWhale, Animal::Seal, Animal::Seagull}) {
    SCOPED_TRACE(ToString(animal));
    content::GameSession::Options o;
    o.beforeFirstScene = [](engine::Runtime& rt) { engine::Input::Of(rt).SetScreenSize(1080, 1920); };
    content::GameSession game(o);
    auto& rt = game.runtime();
    auto bag = std::make_shared<SharedData>();
    bag->Put(SharedDataKeys::ScannedAnimal, animal);
    ScreenManager::Instance()->ShowScreen<SeeIn2dScreen>("chryste_panie", bag, false, false);
    rt.RunFor(0.5);

    engine::Renderer& r = engine::Renderer::Of(rt);
    r.SetExactFaces(true);
    const auto exact = r.ReadScreen().Copy();
    r.SetExactFaces(false);
    for (int frame = 0; frame < 2; ++frame) {  // drawn directly, then through the cache's copies
      SCOPED_TRACE(frame);
      const engine::Texture& fast = r.ReadScreen();
      ASSERT_EQ(fast.byteSize(), exact->byteSize());
      int off = 0, largest = 0;
      for (std::size_t i = 0; i < fast.byteSize(); i += 4) {
        int d = 0;
        for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(fast.data()[i + k] - exact->data()[i + k]));
        off += d > 6;
        largest = std::max(largest, d);
      }
      // Within a few levels everywhere; at most a few edge pixels of two million beyond that.
      EXPECT_LE(off, 200) << "largest difference " << largest;
    }
  }
}
