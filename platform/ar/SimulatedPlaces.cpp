// The scenery of the simulated places, drawn with textures made here from
// noise so that every run sees the same park and the same living room.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/BoxRenderer.h"
#include "engine/render/QuadRenderer.h"
#include "platform/ar/SimulatedWorld.h"

namespace platform::ar {

using engine::Color;
using engine::Quat;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kRoomSide = 8;  // the plain room, metres
constexpr float kWallHeight = 2.6f;

// Park: a gravel path along +z between hedges, a cross path, posts.
constexpr float kPathHalf = 1.0f;
constexpr float kHedgeX = 1.7f;
constexpr float kHedgeHeight = 1.7f;
constexpr float kParkNear = -6, kParkFar = 34, kParkSide = 20;  // the grass
constexpr float kCrossNear = 12, kCrossFar = 14;                 // the cross path
constexpr float kPostX = 1.4f;
constexpr float kGroundOverlap = 0.04f;
constexpr float kPostZ[] = {3, 6, 9, 16, 19, 22, 25, 28};

// Home: a living room of 6 x 6 metres in front of the start.
constexpr float kHomeLeft = -3, kHomeRight = 3, kHomeNear = -2, kHomeFar = 4;
constexpr Vec3 kTableTop{1.7f, 0.72f, 1.3f};
constexpr Vec2 kTableSize{1.2f, 0.8f};

float Hash(int x, int y, int salt) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(salt) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Flooring, not truncating: cells either side of zero are as wide as any.
int Cell(float v) { return static_cast<int>(std::floor(v)); }

// Smooth value noise in [0, 1] at a point measured in cells.
float Noise(float x, float y, int salt) {
  const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  const float fx = x - ix, fy = y - iy;
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = Hash(ix, iy, salt), b = Hash(ix + 1, iy, salt), c = Hash(ix, iy + 1, salt),
              d = Hash(ix + 1, iy + 1, salt);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

Color Mix(Color a, Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

template <typename F>
engine::TexturePtr Paint(int w, int h, F colourAt) {
  auto tex = std::make_shared<engine::Texture>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) tex->SetPixel(x, y, colourAt((x + 0.5f) / w, (y + 0.5f) / h));
  tex->Apply();
  return tex;
}

bool OnPath(float x, float z) {
  return std::fabs(x) < kPathHalf || (z > kCrossNear && z < kCrossFar && std::fabs(x) < kParkSide);
}

// A piece of the park's ground: its texels follow world x and z, so the
// pieces meet without seams and the path runs across them.
engine::TexturePtr GroundTexture(float x0, float z0, float side) {
  return Paint(256, 256, [&](float u, float v) {
    const float x = x0 + u * side, z = z0 + v * side;
    const float edge = std::min(std::fabs(std::fabs(x) - kPathHalf),
                                std::min(std::fabs(z - kCrossNear), std::fabs(z - kCrossFar)));
    if (OnPath(x, z) && !(edge < 0.06f && Noise(x * 9, z * 9, 5) > 0.5f)) {
      const float grain = Hash(Cell(x * 40), Cell(z * 40), 1);
      return Mix(Color::Bytes(176, 164, 140), Color::Bytes(120, 112, 98), grain * 0.7f + Noise(x * 2, z * 2, 2) * 0.3f);
    }
    const float tuft = Noise(x * 6, z * 6, 3) * 0.6f + Hash(Cell(x * 30), Cell(z * 30), 4) * 0.4f;
    return Mix(Color::Bytes(70, 128, 52), Color::Bytes(112, 164, 70), tuft);
  });
}

engine::TexturePtr HedgeTexture() {
  return Paint(256, 220, [](float u, float v) {
    const float leaves = Noise(u * 28, v * 28, 7) * 0.6f + Hash(static_cast<int>(u * 90), static_cast<int>(v * 90), 8) * 0.4f;
    Color c = Mix(Color::Bytes(28, 74, 34), Color::Bytes(74, 130, 56), leaves);
    const float shade = 0.75f + 0.25f * v;  // darker near the ground
    return Color{c.r * shade, c.g * shade, c.b * shade, 1};
  });
}

engine::TexturePtr SkyTexture() {
  return Paint(4, 64, [](float, float v) {
    // v runs up: pale haze at the horizon, deeper blue above.
    return Mix(Color::Bytes(214, 228, 238), Color::Bytes(96, 152, 220), std::pow(std::clamp(v * 1.6f - 0.3f, 0.0f, 1.0f), 0.7f));
  });
}

engine::TexturePtr PlanksTexture() {
  return Paint(256, 256, [](float u, float v) {
    const float x = u * 6, z = v * 6;  // metres of the floor
    const int plank = static_cast<int>(std::floor(x / 0.2f));
    const float offset = Hash(plank, 0, 9) * 1.2f;
    const int piece = static_cast<int>(std::floor((z + offset) / 1.2f));
    const float grain = Noise(x * 60, z * 3, 10) * 0.5f + Hash(plank, piece, 11) * 0.5f;
    Color c = Mix(Color::Bytes(150, 104, 64), Color::Bytes(196, 148, 98), grain);
    const float gap = std::fmod(x, 0.2f) < 0.006f || std::fmod(z + offset, 1.2f) < 0.006f ? 0.6f : 1.0f;
    return Color{c.r * gap, c.g * gap, c.b * gap, 1};
  });
}

engine::TexturePtr WallTexture(Color paint) {
  return Paint(64, 64, [paint](float u, float v) {
    if (v < 0.04f) return Color::Bytes(240, 236, 228);  // the skirting board
    const float n = Noise(u * 40, v * 40, 12) * 0.06f;
    return Color{paint.r - n, paint.g - n, paint.b - n, 1};
  });
}

engine::TexturePtr RugTexture() {
  return Paint(128, 96, [](float u, float v) {
    const float border = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
    if (border < 0.05f) return Color::Bytes(236, 220, 180);
    if (border < 0.1f) return Color::Bytes(44, 72, 120);
    const bool diamond = std::fmod(std::fabs(u - 0.5f) * 8 + std::fabs(v - 0.5f) * 6, 1.0f) < 0.5f;
    const float wool = Hash(static_cast<int>(u * 200), static_cast<int>(v * 150), 13) * 0.08f;
    Color c = diamond ? Color::Bytes(170, 48, 44) : Color::Bytes(198, 86, 58);
    return Color{c.r - wool, c.g - wool, c.b - wool, 1};
  });
}

engine::TexturePtr WindowTexture() {
  return Paint(64, 64, [](float u, float v) {
    const bool frame = u < 0.08f || u > 0.92f || v < 0.08f || v > 0.92f || std::fabs(u - 0.5f) < 0.03f ||
                       std::fabs(v - 0.55f) < 0.03f;
    if (frame) return Color::Bytes(246, 246, 242);
    return Mix(Color::Bytes(150, 200, 120), Color::Bytes(140, 190, 236), (v - 0.1f) * 2.2f);  // trees, then sky
  });
}

}  // namespace

void SimulatedWorld::SetPlace(SimulatedPlace place) {
  if (SceneObject* old = _room.get()) _runtime.DestroyImmediate(old);  // the cards' objects with it
  _room = nullptr;
  _eye = nullptr;
  for (Card& c : _cards) c.object = nullptr;
  _place = place;
  ResetSession();
  _surfaces.clear();
  switch (place) {
    case SimulatedPlace::Room: _surfaces.push_back({Vec3{0, 0, 0}, Vec2{kRoomSide, kRoomSide}}); break;
    case SimulatedPlace::Park:
      _surfaces.push_back({Vec3{0, 0, (kParkNear + kParkFar) / 2}, Vec2{2 * kParkSide, kParkFar - kParkNear}});
      break;
    case SimulatedPlace::Home:
      _surfaces.push_back({Vec3{0, 0, (kHomeNear + kHomeFar) / 2}, Vec2{kHomeRight - kHomeLeft, kHomeFar - kHomeNear}});
      _surfaces.push_back({kTableTop, kTableSize});
      _surfaces.back().scenery = true;
      break;
  }
  Changed();
}

std::vector<Pose> SimulatedWorld::CardSpots() const {
  std::vector<Pose> spots;
  if (_place == SimulatedPlace::Park) {
    // On the posts, alternately right and left, facing the path.
    for (std::size_t i = 0; i < std::size(kPostZ); ++i) {
      const float side = i % 2 == 0 ? 1.0f : -1.0f;
      spots.push_back({{kPostX * side, 1.2f, kPostZ[i]}, Quat::Euler({0, 90 * side, 0})});
    }
  } else if (_place == SimulatedPlace::Home) {
    // Lying face up on the table, readable from the room's near side.
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 3; ++col)
        spots.push_back({{kTableTop.x - 0.38f + col * 0.38f, kTableTop.y + 0.002f, kTableTop.z - 0.17f + row * 0.34f},
                         Quat::Euler({90, 0, 0})});
  }
  return spots;
}

void SimulatedWorld::BuildScenery(SceneObject& room) {
  auto quad = [&](const char* name, Vec3 pos, Vec3 euler, Vec2 size, engine::TexturePtr tex, int layer,
                  Color color = Color::White()) -> engine::QuadRenderer& {
    SceneObject& o = _runtime.CreateObject(name, &room);
    o.SetLayer(layer);
    o.SetLocalPosition(pos);
    o.SetLocalEulerAngles(euler);
    auto& q = o.AddComponent<engine::QuadRenderer>();
    q.size = size;
    q.color = color;
    q.texture = std::move(tex);
    return q;
  };
  auto box = [&](const char* name, Vec3 centre, Vec3 size, Color color) {
    SceneObject& o = _runtime.CreateObject(name, &room);
    o.SetLayer(kFurnitureLayer);
    o.SetLocalPosition(centre);
    auto& b = o.AddComponent<engine::BoxRenderer>();
    b.size = size;
    b.color = color;
    b.shaded = true;
  };

  if (_place == SimulatedPlace::Room) {
    // A floor of grey tiles half a metre wide: 16 tiles, 4 texels each.
    auto tiles = Paint(64, 64, [](float u, float v) {
      const bool dark = (static_cast<int>(u * 16) + static_cast<int>(v * 16)) % 2 == 0;
      return dark ? Color::Bytes(128, 124, 118) : Color::Bytes(150, 146, 140);
    });
    const float h = kRoomSide / 2;
    quad("Floor", {0, 0, 0}, {90, 0, 0}, {kRoomSide, kRoomSide}, tiles, kRoomLayer);
    quad("Wall N", {0, kWallHeight / 2, h}, {0, 0, 0}, {kRoomSide, kWallHeight}, nullptr, kRoomLayer, Color::Bytes(214, 206, 190));
    quad("Wall S", {0, kWallHeight / 2, -h}, {0, 180, 0}, {kRoomSide, kWallHeight}, nullptr, kRoomLayer, Color::Bytes(206, 198, 182));
    quad("Wall E", {h, kWallHeight / 2, 0}, {0, 90, 0}, {kRoomSide, kWallHeight}, nullptr, kRoomLayer, Color::Bytes(198, 192, 178));
    quad("Wall W", {-h, kWallHeight / 2, 0}, {0, -90, 0}, {kRoomSide, kWallHeight}, nullptr, kRoomLayer, Color::Bytes(220, 212, 198));
  } else if (_place == SimulatedPlace::Park) {
    // The sky all round, far beyond the grass, then the ground in pieces.
    auto sky = SkyTexture();
    const float far = 80, skyH = 60;
    quad("Sky N", {0, skyH / 2 - 8, far}, {0, 0, 0}, {2 * far, skyH}, sky, kRoomLayer);
    quad("Sky S", {0, skyH / 2 - 8, -far}, {0, 180, 0}, {2 * far, skyH}, sky, kRoomLayer);
    quad("Sky E", {far, skyH / 2 - 8, 0}, {0, 90, 0}, {2 * far, skyH}, sky, kRoomLayer);
    quad("Sky W", {-far, skyH / 2 - 8, 0}, {0, -90, 0}, {2 * far, skyH}, sky, kRoomLayer);
    const float piece = 10;
    for (float z0 = kParkNear; z0 < kParkFar - 1e-3f; z0 += piece)
      // Five pieces across, so that no joint runs down the middle of the path.
      for (float x0 = -2.5f * piece; x0 < 2.5f * piece - 1e-3f; x0 += piece)
        // Euler x 90 lays the quad's +y along +z: v follows z. The pieces
        // overlap a little so that no crack of sky shows where they meet.
        quad("Grass", {x0 + piece / 2, 0, z0 + piece / 2}, {90, 0, 0}, {piece + kGroundOverlap, piece + kGroundOverlap},
             GroundTexture(x0 - kGroundOverlap / 2, z0 - kGroundOverlap / 2, piece + kGroundOverlap), kRoomLayer);
    // Hedges on both sides of the path, open where the cross path meets it,
    // and one closing the path behind the start.
    auto hedge = HedgeTexture();
    const float segment = 2;
    for (float side : {-1.0f, 1.0f})
      for (float z = kParkNear; z < kParkFar - 1e-3f; z += segment) {
        if (z + segment > kCrossNear && z < kCrossFar) continue;
        quad("Hedge", {kHedgeX * side, kHedgeHeight / 2, z + segment / 2}, {0, 90, 0}, {segment, kHedgeHeight}, hedge,
             kFurnitureLayer);
      }
    quad("Hedge", {0, kHedgeHeight / 2, kParkNear}, {0, 0, 0}, {2 * kHedgeX, kHedgeHeight}, hedge, kFurnitureLayer);
    for (std::size_t i = 0; i < std::size(kPostZ); ++i) {
      const float side = i % 2 == 0 ? 1.0f : -1.0f;
      quad("Post", {kPostX * side + 0.01f * side, 0.6f, kPostZ[i]}, {0, 90, 0}, {0.07f, 1.2f}, nullptr, kFurnitureLayer,
           Color::Bytes(112, 80, 50));
    }
  } else {
    const float w = kHomeRight - kHomeLeft, d = kHomeFar - kHomeNear, cz = (kHomeNear + kHomeFar) / 2;
    quad("Floor", {0, 0, cz}, {90, 0, 0}, {w, d}, PlanksTexture(), kRoomLayer);
    quad("Wall N", {0, kWallHeight / 2, kHomeFar}, {0, 0, 0}, {w, kWallHeight}, WallTexture(Color::Bytes(226, 214, 186)), kRoomLayer);
    quad("Wall S", {0, kWallHeight / 2, kHomeNear}, {0, 180, 0}, {w, kWallHeight}, WallTexture(Color::Bytes(220, 208, 180)), kRoomLayer);
    quad("Wall E", {kHomeRight, kWallHeight / 2, cz}, {0, 90, 0}, {d, kWallHeight}, WallTexture(Color::Bytes(188, 210, 200)), kRoomLayer);
    quad("Wall W", {kHomeLeft, kWallHeight / 2, cz}, {0, -90, 0}, {d, kWallHeight}, WallTexture(Color::Bytes(196, 216, 206)), kRoomLayer);
    quad("Window", {-0.4f, 1.5f, kHomeFar - 0.01f}, {0, 0, 0}, {1.4f, 1.1f}, WindowTexture(), kFurnitureLayer);
    quad("Rug", {-0.2f, 0.004f, 1.4f}, {90, 0, 0}, {2.2f, 1.6f}, RugTexture(), kFurnitureLayer);
    // The table whose top is a surface to find, the sofa and a shelf.
    const Color wood = Color::Bytes(132, 92, 58);
    box("Table", {kTableTop.x, kTableTop.y - 0.025f, kTableTop.z}, {kTableSize.x, 0.05f, kTableSize.y}, wood);
    for (float sx : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f})
        box("Table leg", {kTableTop.x + sx * (kTableSize.x / 2 - 0.06f), (kTableTop.y - 0.05f) / 2,
                          kTableTop.z + sz * (kTableSize.y / 2 - 0.06f)},
            {0.05f, kTableTop.y - 0.05f, 0.05f}, wood);
    const Color cloth = Color::Bytes(70, 96, 150);
    box("Sofa", {-1.6f, 0.22f, 3.3f}, {2.0f, 0.44f, 0.9f}, cloth);
    box("Sofa back", {-1.6f, 0.62f, 3.68f}, {2.0f, 0.55f, 0.2f}, cloth);
    box("Shelf", {2.6f, 0.9f, 3.7f}, {0.7f, 1.8f, 0.35f}, Color::Bytes(168, 128, 86));
  }
  for (const Surface& s : _surfaces) {
    if (&s == &_surfaces.front() || s.scenery) continue;
    quad("Surface", s.centre, {90, 0, 0}, s.size, nullptr, kFurnitureLayer, Color::Bytes(133, 94, 61));
  }
}

}  // namespace platform::ar
