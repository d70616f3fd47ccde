// The simulated places are worlds of opaque faces, drawn nearest first: the
// pictures are the ones painting back to front gives, to the bit, with
// every pixel written once.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "platform/ar/SimulatedWorld.h"

using platform::ar::SimulatedPlace;
using platform::ar::SimulatedWorld;
using engine::Vec3;

TEST(PlacePicturesTest, NearestFirstDrawsThePaintedPictureOncePerPixel) {
  for (SimulatedPlace place : {SimulatedPlace::Room, SimulatedPlace::Park, SimulatedPlace::Home}) {
    SCOPED_TRACE("place " + std::to_string(static_cast<int>(place)));
    engine::Runtime rt;
    engine::Input::Of(rt).SetScreenSize(270, 480);
    auto& camera = rt.CreateObject("Camera").AddComponent<engine::Camera>();
    SimulatedWorld& world = SimulatedWorld::Of(rt);
    world.SetPlace(place);
    const auto spots = world.CardSpots();
    for (std::size_t i = 0; i < spots.size(); ++i) world.ShowCard("CARD" + std::to_string(i), spots[i]);
    const Vec3 start = world.devicePose().position;
    const Vec3 card = spots.empty() ? start + Vec3{0, 0, 2} : spots.front().position;  // the plain room has no spots
    struct View {
      const char* what;
      Vec3 position;
      Vec3 lookAt;  // relative to the position
    } views[] = {
        {"from the start", start, {0, 0, 1}},
        {"turned left and down", start, {-1, -0.4f, 1}},
        {"turned right", start, {1, 0.1f, 0.4f}},
        {"back the way it came", start, {0, -0.2f, -1}},
        {"the floor below", start, {0.1f, -1, 0.3f}},
        {"up at the sky or the ceiling", start, {0, 1, 0.5f}},
        {"at the first card, close", card - Vec3{0, 0, 0.6f}, {0, 0, 1}},
    };
    long long paintedTotal = 0, nearestTotal = 0;
    for (const View& v : views) {
      SCOPED_TRACE(v.what);
      world.SetDevicePose(v.position, engine::Quat::LookRotation(v.lookAt));
      // The screen's picture (portrait, 60°) and the camera image (landscape, 40°).
      for (auto [w, h, fov] : {std::tuple{135, 240, 60.0f}, std::tuple{240, 135, 40.0f}}) {
        camera.fieldOfView = fov;
        engine::Texture painted(w, h), nearest(w, h);
        engine::Renderer& r = engine::Renderer::Of(rt);
        r.SetFrontToBack(false);
        world.RenderView(camera, painted);
        const long long paintedPixels = r.worldPixelsWritten();
        r.SetFrontToBack(true);
        world.RenderView(camera, nearest);
        const long long nearestPixels = r.worldPixelsWritten();
        int differ = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if (std::memcmp(painted.data() + (y * w + x) * 4, nearest.data() + (y * w + x) * 4, 4) != 0 &&
                differ++ == 0) {
              firstX = x;
              firstY = y;
            }
        EXPECT_EQ(differ, 0) << w << " x " << h << ", first at " << firstX << "," << firstY;
        if (::testing::Test::HasFailure()) return;  // one picture's trace is enough
        EXPECT_LE(nearestPixels, static_cast<long long>(w) * h) << "no pixel twice";
        EXPECT_GE(paintedPixels, nearestPixels);
        paintedTotal += paintedPixels;
        nearestTotal += nearestPixels;
      }
    }
    // Park and home: ground behind hedges and furniture, sky behind walls.
    if (place != SimulatedPlace::Room) {
      EXPECT_GT(paintedTotal, nearestTotal * 11 / 10) << paintedTotal << " against " << nearestTotal;
    }
  }
}
