#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/input/Input.h"
#include "engine/input/RuntimeService.h"
#include "engine/physics/Camera.h"
#include "engine/render/BoxRenderer.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Painter.h"
#include "engine/render/PixelOps.h"
#include "engine/render/QuadRenderer.h"
#include "engine/render/Sampler.h"
#include "engine/physics/ParticleEmitter.h"
#include "engine/render/Text.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

// Index: SERVICE, WORLD (faces, rasterizing), UI, FRAMES.
//
// World faces are parallelograms in camera space. A pixel's ray from the
// camera intersected with the face's plane gives the depth and the face
// coordinates (u, v) exactly. The plain rasterizer does that for every pixel
// of a face's bounding box; the fast paths draw the same picture with less:
// faces square to the view go through the painter's blit, the others by
// spans within their outline, solved exactly every few pixels.
//
// A world of opaque faces (the simulated places) is drawn nearest first,
// keeping per row the pixels already drawn, so hidden ground, sky and walls
// cost no sampling. A face's pixels are decided by its own outline and the
// values by its own segments, so the picture is the one painting back to
// front gives.

namespace engine {

static_assert(static_cast<int>(ui::TextAnchor::MiddleCenter) == static_cast<int>(TextAnchor::MiddleCenter) &&
                  static_cast<int>(ui::TextAnchor::LowerRight) == static_cast<int>(TextAnchor::LowerRight),
              "UI and text anchors are listed in the same order");

namespace {

using namespace pixel;

constexpr std::string_view kBlurStrengthProperty = "_BlurStrength";

/* WORLD */

struct Face {
  Vec3 a, e1, e2;  // corner and edges (u along e1, v along e2), camera space
  Vec3 normal;     // the side it is seen from, camera space
  TexturePtr texture;
  Rect uv{0, 0, 1, 1};
  Color color;
  bool doubleSided = true;
  float blur = 0;   // the material's _BlurStrength: blurs what lies behind, in screen widths
  float depth = 0;  // of its centre
};

struct View {
  int width, height;
  float tanX, tanY, nearZ, farZ;
};

View ViewOf(const Camera& cam, const Texture& target) {
  const float tanY = std::tan(cam.fieldOfView * 0.5f * kDeg2Rad);
  const float aspect = static_cast<float>(target.width()) / static_cast<float>(std::max(1, target.height()));
  return {target.width(), target.height(), tanY * aspect, tanY, cam.nearClipPlane, cam.farClipPlane};
}

bool Drawn(const Component& c, std::uint32_t mask) {
  return c.isActiveAndEnabled() && ((mask >> (c.object().layer() & 31)) & 1u);
}

// A soft round dot, the look of a particle without a texture of its own.
TexturePtr ParticleDot() {
  static const TexturePtr dot = [] {
    auto t = std::make_shared<Texture>(32, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const float dx = (x - 15.5f) / 16, dy = (y - 15.5f) / 16;
        const float a = std::clamp((1 - std::sqrt(dx * dx + dy * dy)) * 3, 0.0f, 1.0f);
        t->SetPixel(x, y, {1, 1, 1, a});
      }
    t->Apply();
    return t;
  }();
  return dot;
}

// The faces of each mask's objects, each list sorted back to front. Every
// kind of renderer is looked up once for all the masks.
std::vector<std::vector<Face>> CollectFaces(const Runtime& rt, const Camera& cam, std::span<const std::uint32_t> masks) {
  std::vector<std::vector<Face>> layers(masks.size());
  auto drawnIn = [&](const Component& c, std::size_t layer) { return Drawn(c, masks[layer]); };
  auto any = [&](const Component& c) {
    for (std::size_t k = 0; k < masks.size(); ++k)
      if (drawnIn(c, k)) return true;
    return false;
  };
  auto add = [&](const Component& c, const Face& f) {
    for (std::size_t k = 0; k < masks.size(); ++k)
      if (drawnIn(c, k)) layers[k].push_back(f);
  };
  auto toCam = [&](Vec3 world) { return cam.WorldToCameraPoint(world); };
  for (QuadRenderer* q : rt.FindObjectsOfType<QuadRenderer>()) {
    if (!any(*q)) continue;
    const SceneObject& o = q->object();
    const float hx = q->size.x / 2, hy = q->size.y / 2;
    Face f;
    f.a = toCam(o.TransformPoint({-hx, -hy, 0}));
    f.e1 = toCam(o.TransformPoint({hx, -hy, 0})) - f.a;
    f.e2 = toCam(o.TransformPoint({-hx, hy, 0})) - f.a;
    f.normal = -Cross(f.e1, f.e2);  // the front faces local -z
    f.texture = q->texture;
    f.uv = q->uvRect;
    f.color = q->color;
    f.doubleSided = q->doubleSided;
    if (q->material) f.blur = q->material->GetFloat(kBlurStrengthProperty);
    add(*q, f);
  }
  const Vec3 light = Vec3{0.3f, 1, -0.5f}.Normalized();
  for (BoxRenderer* b : rt.FindObjectsOfType<BoxRenderer>()) {
    if (!any(*b)) continue;
    const SceneObject& o = b->object();
    const Vec3 h = b->size * 0.5f;
    const Vec3 axes[3] = {Vec3::Right(), Vec3::Up(), Vec3::Forward()};
    for (int k = 0; k < 3; ++k)
      for (float sign : {-1.0f, 1.0f}) {
        const Vec3 n = axes[k] * sign;
        const Vec3 u = axes[(k + 1) % 3], v = axes[(k + 2) % 3];
        const float hn = k == 0 ? h.x : k == 1 ? h.y : h.z;
        const float hu = k == 0 ? h.y : k == 1 ? h.z : h.x;
        const float hv = k == 0 ? h.z : k == 1 ? h.x : h.y;
        const Vec3 centre = b->center + n * hn;
        Face f;
        f.a = toCam(o.TransformPoint(centre - u * hu - v * hv));
        f.e1 = toCam(o.TransformPoint(centre + u * hu - v * hv)) - f.a;
        f.e2 = toCam(o.TransformPoint(centre - u * hu + v * hv)) - f.a;
        f.normal = f.a + f.e1 * 0.5f + f.e2 * 0.5f - toCam(o.TransformPoint(b->center));  // outwards
        f.color = b->color;
        if (b->shaded) {
          const Vec3 worldNormal = (o.rotation() * n).Normalized();
          const float lit = 0.55f + 0.45f * std::max(0.0f, Dot(worldNormal, light));
          f.color = {f.color.r * lit, f.color.g * lit, f.color.b * lit, f.color.a};
        }
        f.doubleSided = false;
        add(*b, f);
      }
  }
  // Particles: small squares facing the camera, fading out with age.
  for (ParticleEmitter* e : rt.FindObjectsOfType<ParticleEmitter>()) {
    if (!any(*e)) continue;
    const TexturePtr sprite = e->texture ? e->texture : ParticleDot();
    for (const auto& p : e->particles()) {
      const Vec3 c = toCam(p.position);
      const float s = e->size;
      Face f;
      f.a = c - Vec3{s / 2, s / 2, 0};
      f.e1 = {s, 0, 0};
      f.e2 = {0, s, 0};
      f.normal = {0, 0, -1};
      f.texture = sprite;
      f.color = e->color;
      f.color.a *= std::clamp(1.0f - p.age / std::max(e->lifetime, 1e-3f), 0.0f, 1.0f);
      add(*e, f);
    }
  }
  for (auto& faces : layers) {
    for (Face& f : faces) f.depth = (f.a + f.e1 * 0.5f + f.e2 * 0.5f).z;
    std::stable_sort(faces.begin(), faces.end(), [](const Face& x, const Face& y) { return x.depth > y.depth; });
  }
  return layers;
}

// False when the face cannot show: seen from behind, or wholly in front of
// the near plane or beyond the far one.
bool Visible(const View& view, const Face& f) {
  if (!f.doubleSided && Dot(f.normal, f.a) >= 0) return false;  // seen from behind (camera at the origin)
  const Vec3 corners[4] = {f.a, f.a + f.e1, f.a + f.e2, f.a + f.e1 + f.e2};
  int inFront = 0, beyond = 0;
  for (const Vec3& c : corners) {
    inFront += c.z > view.nearZ;
    beyond += c.z > view.farZ;
  }
  return inFront > 0 && beyond < 4;
}

// The face's plane solved for a view ray d = (dx, dy, 1): the hit is t·d
// with t = na / (n·d); H − a = u·e1 + v·e2 gives u = (H − a)·(e2 × n) / |n|²,
// v = (H − a)·(n × e1) / |n|².
struct Plane {
  Vec3 n, ku, kv;
  float na, au, av;
};

bool Solve(const Face& f, Plane& p) {
  p.n = Cross(f.e1, f.e2);
  const float nn = Dot(p.n, p.n);
  p.na = Dot(p.n, f.a);
  if (nn < 1e-20f || std::fabs(p.na) < 1e-9f) return false;  // degenerate, or edge-on through the camera
  p.ku = Cross(f.e2, p.n) / nn;
  p.kv = Cross(p.n, f.e1) / nn;
  p.au = Dot(f.a, p.ku);
  p.av = Dot(f.a, p.kv);
  return true;
}

// What a face is drawn with: its texture (premultiplied) or flat colour, and the tint.
struct Paint {
  Tint tint;
  bool tinted;
  std::uint32_t flat;
  const std::uint32_t* texels = nullptr;
  int iw = 0, ih = 0;
  bool covers = false;  // opaque texels, untinted: a sampled texel is the pixel
};

Paint PaintOf(const Face& f, TextureCache& cache) {
  Paint p;
  p.tint = MakeTint(f.color);
  p.tinted = !p.tint.plain();
  p.flat = Premultiply(ToByte(f.color.r), ToByte(f.color.g), ToByte(f.color.b), ToByte(f.color.a));
  if (f.texture && f.texture->width() > 0 && f.texture->height() > 0) {
    p.texels = cache.Premultiplied(f.texture).data();
    p.iw = f.texture->width();
    p.ih = f.texture->height();
    p.covers = !p.tinted && cache.Opaque(f.texture);
  }
  return p;
}

// The plain rasterizer: every pixel of the face's bounding box solved
// exactly. Slow; kept as the measure the fast paths are held to.
void DrawFaceExact(Texture& target, const View& view, const Face& f, TextureCache& cache) {
  const Vec3 corners[4] = {f.a, f.a + f.e1, f.a + f.e2, f.a + f.e1 + f.e2};
  bool allInFront = true;
  for (const Vec3& c : corners) allInFront = allInFront && c.z > view.nearZ;
  int x0 = 0, y0 = 0, x1 = view.width, y1 = view.height;
  if (allInFront) {  // all projectable: the bounding box of the corners
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (const Vec3& c : corners) {
      const float sx = (c.x / (c.z * view.tanX) + 1) * 0.5f * view.width;
      const float sy = (c.y / (c.z * view.tanY) + 1) * 0.5f * view.height;
      minX = std::min(minX, sx);
      maxX = std::max(maxX, sx);
      minY = std::min(minY, sy);
      maxY = std::max(maxY, sy);
    }
    x0 = std::max(0, static_cast<int>(std::floor(minX)) - 1);
    y0 = std::max(0, static_cast<int>(std::floor(minY)) - 1);
    x1 = std::min(view.width, static_cast<int>(std::ceil(maxX)) + 1);
    y1 = std::min(view.height, static_cast<int>(std::ceil(maxY)) + 1);
  }
  if (x1 <= x0 || y1 <= y0) return;
  Plane pl;
  if (!Solve(f, pl)) return;
  const Paint paint = PaintOf(f, cache);
  const float tw = static_cast<float>(paint.iw), th = static_cast<float>(paint.ih);
  const int ch = target.channels();
  const float stepX = 2 * view.tanX / view.width;

  // n·d, (ku·d) and (kv·d) are linear along a row: step them.
  const float dNx = pl.n.x * stepX, dUx = pl.ku.x * stepX, dVx = pl.kv.x * stepX;
  for (int py = y0; py < y1; ++py) {
    const float dy = ((py + 0.5f) * 2 / view.height - 1) * view.tanY;
    std::uint8_t* row = target.data() + static_cast<std::size_t>(py) * view.width * ch;
    const float dx0 = ((x0 + 0.5f) * 2 / view.width - 1) * view.tanX;
    float denom = pl.n.x * dx0 + pl.n.y * dy + pl.n.z;
    float du = pl.ku.x * dx0 + pl.ku.y * dy + pl.ku.z;
    float dv = pl.kv.x * dx0 + pl.kv.y * dy + pl.kv.z;
    for (int px = x0; px < x1; ++px, denom += dNx, du += dUx, dv += dVx) {
      if (std::fabs(denom) < 1e-12f) continue;
      const float t = pl.na / denom;  // depth along the view axis
      if (t < view.nearZ || t > view.farZ) continue;
      const float u = t * du - pl.au;
      const float v = t * dv - pl.av;
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
      std::uint32_t p = paint.flat;
      if (paint.texels) {
        p = SampleTexture(paint.texels, paint.iw, paint.ih, (f.uv.x + u * f.uv.width) * tw - 0.5f,
                          (f.uv.y + v * f.uv.height) * th - 0.5f);
        if (paint.tinted) p = Apply(p, paint.tint);
      }
      std::uint8_t* d = row + static_cast<std::size_t>(px) * ch;
      ch == 4 ? Blend<4>(d, p) : Blend<3>(d, p);
    }
  }
}

Vec2 Project(const View& view, Vec3 c) {
  return {(c.x / (c.z * view.tanX) + 1) * 0.5f * view.width, (c.y / (c.z * view.tanY) + 1) * 0.5f * view.height};
}

// Pixels already drawn by opaque faces nearer the camera, per target row:
// sorted, disjoint, half-open intervals of columns. Drawing nearest first,
// a face then draws only where nothing nearer has.
class Coverage {
 public:
  struct Run {
    int x0, x1;
  };

  void Reset(int width, int height) {
    _width = width;
    _fullRows = 0;
    _rows.resize(static_cast<std::size_t>(height));
    for (auto& r : _rows) r.clear();
  }
  bool Full() const { return _fullRows == static_cast<int>(_rows.size()); }
  bool RowFull(int y) const {
    const auto& r = _rows[y];
    return r.size() == 1 && r[0].x0 <= 0 && r[0].x1 >= _width;
  }
  bool RowsFull(int y0, int y1) const {
    for (int y = y0; y < y1; ++y)
      if (!RowFull(y)) return false;
    return true;
  }
  bool Any(int y, int x0, int x1) const {
    const auto& r = _rows[y];
    const auto it = First(r, x0);
    return it != r.end() && it->x0 < x1;
  }
  // Every pixel of [x0, x1) drawn.
  bool Covers(int y, int x0, int x1) const {
    const auto& r = _rows[y];
    const auto it = First(r, x0);
    return it != r.end() && it->x0 <= x0 && it->x1 >= x1;
  }
  // f(a, b) for each undrawn [a, b) within [x0, x1), left to right.
  template <typename F>
  void Gaps(int y, int x0, int x1, F&& f) const {
    const auto& r = _rows[y];
    int at = x0;
    for (auto it = First(r, x0); it != r.end() && it->x0 < x1 && at < x1; ++it) {
      if (it->x0 > at) f(at, it->x0);
      at = std::max(at, it->x1);
    }
    if (at < x1) f(at, x1);
  }
  // f(a, b) for each drawn [a, b) within [x0, x1).
  template <typename F>
  void Drawn(int y, int x0, int x1, F&& f) const {
    const auto& r = _rows[y];
    for (auto it = First(r, x0); it != r.end() && it->x0 < x1; ++it) f(std::max(x0, it->x0), std::min(x1, it->x1));
  }
  void Add(int y, int x0, int x1) {
    if (x1 <= x0) return;
    auto& r = _rows[y];
    const bool wasFull = RowFull(y);
    // Runs touching [x0, x1) merge with it.
    auto it = std::lower_bound(r.begin(), r.end(), x0, [](const Run& s, int x) { return s.x1 < x; });
    auto end = it;
    for (; end != r.end() && end->x0 <= x1; ++end) {
      x0 = std::min(x0, end->x0);
      x1 = std::max(x1, end->x1);
    }
    if (it == end) {
      r.insert(it, Run{x0, x1});
    } else {
      *it = {x0, x1};
      r.erase(it + 1, end);
    }
    if (!wasFull && RowFull(y)) ++_fullRows;
  }

 private:
  static std::vector<Run>::const_iterator First(const std::vector<Run>& r, int x0) {  // the first run ending after x0
    return std::upper_bound(r.begin(), r.end(), x0, [](int x, const Run& s) { return x < s.x1; });
  }
  int _width = 0, _fullRows = 0;
  std::vector<std::vector<Run>> _rows;
};

// Whether a face paints every pixel it covers with an opaque colour, so what
// lies behind it never shows there.
bool OpaqueFace(const Face& f, TextureCache& cache) {
  if (f.blur > 0) return false;
  if (f.texture && f.texture->width() > 0 && f.texture->height() > 0)
    return MakeTint(f.color).a == 256 && cache.Opaque(f.texture);
  return ToByte(f.color.a) == 255;
}

// A face parallel to the screen with its edges along the screen's axes (a
// card turned to the camera, a particle, the 2D backdrop) maps its texture
// affinely onto an upright rectangle, which is what the painter's blit
// draws; a still one is then a one-to-one copy from the cache.
enum class Blit { No, Nothing, Rectangle };

Blit PlanBlit(const View& view, const Face& f, Rect& dst, Rect& uv) {
  const Vec3 corners[4] = {f.a, f.a + f.e1, f.a + f.e2, f.a + f.e1 + f.e2};
  for (const Vec3& c : corners)
    if (c.z <= 0 || c.z < view.nearZ || c.z > view.farZ) return Blit::No;
  const Vec2 p0 = Project(view, corners[0]), p1 = Project(view, corners[1]), p2 = Project(view, corners[2]),
             p3 = Project(view, corners[3]);
  for (const Vec2& p : {p0, p1, p2, p3})
    if (std::fabs(p.x) > 1e6f || std::fabs(p.y) > 1e6f) return Blit::No;  // the spans clamp such faces
  // Within a small fraction of a pixel: an upright rectangle, and its centre
  // where an affine map puts it (no depth change across the face).
  constexpr float kEps = 1.0f / 64;
  const Vec2 centre = Project(view, f.a + f.e1 * 0.5f + f.e2 * 0.5f);
  if (std::fabs(p1.y - p0.y) > kEps || std::fabs(p3.y - p2.y) > kEps || std::fabs(p2.x - p0.x) > kEps ||
      std::fabs(p3.x - p1.x) > kEps || std::fabs(centre.x - (p0.x + p1.x) * 0.5f) > kEps ||
      std::fabs(centre.y - (p0.y + p2.y) * 0.5f) > kEps)
    return Blit::No;
  dst = {std::min(p0.x, p1.x), std::min(p0.y, p2.y), std::fabs(p1.x - p0.x), std::fabs(p2.y - p0.y)};
  if (dst.width < kEps || dst.height < kEps) return Blit::Nothing;  // edge-on: nothing to see
  uv = f.uv;
  if (p1.x < p0.x) uv = {uv.x + uv.width, uv.y, -uv.width, uv.height};  // u runs right to left
  if (p2.y < p0.y) uv = {uv.x, uv.y + uv.height, uv.width, -uv.height};
  return Blit::Rectangle;
}

void DrawBlit(Painter& painter, const Face& f, Rect dst, Rect uv, TextureCache& cache, long long& written) {
  const PixelBounds b = painter.Cover(dst);
  if (!b.empty() && f.color.a > 0) written += static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0);
  if (f.texture && f.texture->width() > 0 && f.texture->height() > 0)
    cache.DrawScaled(painter, dst, f.texture, f.color, uv);
  else
    painter.FillRect(dst, f.color);
}

bool DrawFaceAsBlit(Painter& painter, const View& view, const Face& f, TextureCache& cache, long long& written) {
  Rect dst, uv;
  const Blit plan = PlanBlit(view, f, dst, uv);
  if (plan == Blit::Rectangle) DrawBlit(painter, f, dst, uv, cache, written);
  return plan != Blit::No;
}

// The same for an opaque face drawn nearest first: the painter covers the
// pixels whose centres lie in the rectangle, and draws each the same
// whatever the clip, so the parts no nearer face has drawn are blitted alone
// (rows with the same gaps as one rectangle). The doubling blit is the one
// exception (whole pictures only): there the face is blitted whole through
// the cache as every other frame draws it, and what nearer faces drew is put
// back.
bool DrawOpaqueFaceAsBlit(Painter& painter, const View& view, const Face& f, TextureCache& cache, Coverage& cover,
                          long long& written) {
  Rect dst, uv;
  const Blit plan = PlanBlit(view, f, dst, uv);
  if (plan != Blit::Rectangle) return plan != Blit::No;
  const PixelBounds b = painter.Cover(dst);
  if (b.empty()) return true;
  bool any = false, all = true;
  for (int y = b.y0; y < b.y1; ++y) {
    any = any || cover.Any(y, b.x0, b.x1);
    all = all && cover.Covers(y, b.x0, b.x1);
  }
  if (all) return true;
  auto coverAll = [&] {
    for (int y = b.y0; y < b.y1; ++y) cover.Add(y, b.x0, b.x1);
  };
  if (!any) {
    DrawBlit(painter, f, dst, uv, cache, written);
    return coverAll(), true;
  }
  const bool textured = f.texture && f.texture->width() > 0 && f.texture->height() > 0;
  const bool doubled = textured && uv == Rect{0, 0, 1, 1} && MakeTint(f.color).plain() && dst.x == std::floor(dst.x) &&
                       dst.y == std::floor(dst.y) && dst.width == 2.0f * f.texture->width() &&
                       dst.height == 2.0f * f.texture->height();
  Texture& target = painter.target();
  const int ch = target.channels();
  auto at = [&](int x, int y) { return target.data() + (static_cast<std::size_t>(y) * target.width() + x) * ch; };
  if (doubled) {
    const std::size_t rowBytes = static_cast<std::size_t>(b.x1 - b.x0) * ch;
    thread_local std::vector<std::uint8_t> kept;
    kept.resize(rowBytes * (b.y1 - b.y0));
    for (int y = b.y0; y < b.y1; ++y) std::memcpy(kept.data() + (y - b.y0) * rowBytes, at(b.x0, y), rowBytes);
    DrawBlit(painter, f, dst, uv, cache, written);
    for (int y = b.y0; y < b.y1; ++y)
      cover.Drawn(y, b.x0, b.x1, [&](int x0, int x1) {
        std::memcpy(at(x0, y), kept.data() + (y - b.y0) * rowBytes + static_cast<std::size_t>(x0 - b.x0) * ch,
                    static_cast<std::size_t>(x1 - x0) * ch);
      });
    return coverAll(), true;
  }
  thread_local std::vector<Coverage::Run> gaps, pending;
  int from = b.y0;  // first row of the pending rectangles
  auto flush = [&](int to) {
    for (const Coverage::Run& r : pending) {
      painter.SetClip(PixelBounds{r.x0, from, r.x1, to});
      written += static_cast<long long>(r.x1 - r.x0) * (to - from);
      if (textured)
        painter.DrawTexture(dst, *f.texture, f.color, uv);
      else
        painter.FillRect(dst, f.color);
    }
    from = to;
  };
  pending.clear();
  for (int y = b.y0; y < b.y1; ++y) {
    gaps.clear();
    cover.Gaps(y, b.x0, b.x1, [&](int x0, int x1) { gaps.push_back({x0, x1}); });
    const bool same = gaps.size() == pending.size() &&
                      std::equal(gaps.begin(), gaps.end(), pending.begin(), [](const Coverage::Run& p, const Coverage::Run& q) {
                        return p.x0 == q.x0 && p.x1 == q.x1;
                      });
    if (!same) {
      flush(y);
      pending.swap(gaps);
    }
  }
  flush(b.y1);
  painter.ClearClip();
  return coverAll(), true;
}

// Spans sampled one segment at a time through SampleRun, into line: the
// way the whole-span sampler must match (tests only, this thread only).
thread_local bool segmentReference = false;

using F32x4 = float __attribute__((vector_size(16)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));

// Any other face: per row, the span of pixels inside the face's outline
// (clipped to the depth range), its ends settled by the exact test so the
// edges land where the plain rasterizer puts them; inside, the texture
// coordinates are solved exactly every few pixels and stepped linearly
// between, in fixed point.
//
// With cover (an opaque face drawn nearest first) only the span's pixels no
// nearer face has drawn are sampled and written, on the same segments from
// the span's left end, so each gets the value painting back to front gives
// it; the whole span is then covered. opaqueBelow: every target pixel is
// known opaque, so translucent texels blend without checking.
void DrawFaceSpans(Texture& target, const View& view, const Face& f, const Plane& pl, TextureCache& cache,
                   long long& written, Coverage* cover = nullptr, bool opaqueBelow = false) {
  // Sutherland–Hodgman against z ≥ near and z ≤ far.
  Vec3 poly[8] = {f.a, f.a + f.e1, f.a + f.e1 + f.e2, f.a + f.e2};
  int count = 4;
  auto clip = [&](float limit, float side) {  // keeps side·(z − limit) ≥ 0
    Vec3 out[8];
    int m = 0;
    for (int i = 0; i < count; ++i) {
      const Vec3 a = poly[i], b = poly[(i + 1) % count];
      const float da = side * (a.z - limit), db = side * (b.z - limit);
      if (da >= 0) out[m++] = a;
      if ((da >= 0) != (db >= 0)) out[m++] = a + (b - a) * (da / (da - db));
    }
    count = m;
    std::copy(out, out + m, poly);
  };
  clip(view.nearZ, 1);
  clip(view.farZ, -1);
  if (count < 3) return;
  Vec2 pts[8];
  float minY = 1e30f, maxY = -1e30f;
  for (int i = 0; i < count; ++i) {
    pts[i] = Project(view, poly[i]);
    minY = std::min(minY, pts[i].y);
    maxY = std::max(maxY, pts[i].y);
  }
  const int y0 = std::max(0, static_cast<int>(std::floor(std::max(minY, -1e6f))) - 1);
  const int y1 = std::min(view.height, static_cast<int>(std::ceil(std::min(maxY, 1e6f))) + 1);
  if (y1 <= y0) return;
  if (cover && cover->RowsFull(y0, y1)) return;  // wholly behind nearer faces

  const Paint paint = PaintOf(f, cache);
  const float tw = static_cast<float>(paint.iw), th = static_cast<float>(paint.ih);
  const int ch = target.channels();
  const float sx = 2 * view.tanX / view.width;
  // Texel coordinates (from the first texel's centre) at pixel px of the row
  // whose ray has dy; false where the ray misses the depth range, and with
  // inside set, also outside the face.
  auto solve = [&](int px, float dy, float& s, float& t, bool inside) {
    const float dx = ((px + 0.5f) * sx) - view.tanX;
    const float denom = pl.n.x * dx + pl.n.y * dy + pl.n.z;
    if (std::fabs(denom) < 1e-12f) return false;
    const float depth = pl.na / denom;
    if (depth < view.nearZ || depth > view.farZ) return false;
    const float u = depth * (pl.ku.x * dx + pl.ku.y * dy + pl.ku.z) - pl.au;
    const float v = depth * (pl.kv.x * dx + pl.kv.y * dy + pl.kv.z) - pl.av;
    if (inside && (u < 0 || u >= 1 || v < 0 || v >= 1)) return false;
    s = (f.uv.x + u * f.uv.width) * tw - 0.5f;
    t = (f.uv.y + v * f.uv.height) * th - 0.5f;
    return true;
  };
  // Fixed point with 16 fraction bits holds coordinates of ±32767 texels.
  auto fits = [&](float s, float t) { return std::fabs(s) < 30000.0f && std::fabs(t) < 30000.0f; };
  constexpr int kStep = 8;  // pixels between exact solutions
  thread_local std::vector<std::uint32_t> line;
  thread_local std::vector<float> endS, endT;  // a span's segment ends, texel coordinates
  thread_local std::vector<Segment> runs;
  // Opaque texels are the pixels: sampled straight into the target.
  const bool direct = paint.texels && ch == 4 && paint.covers && !segmentReference;

  for (int py = y0; py < y1; ++py) {
    const float yc = py + 0.5f;
    float xl = 1e30f, xr = -1e30f;
    for (int i = 0; i < count; ++i) {
      const Vec2 a = pts[i], b = pts[(i + 1) % count];
      if ((yc < a.y && yc < b.y) || (yc > a.y && yc > b.y)) continue;
      const float x = a.y == b.y ? a.x : a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
      const float lo = a.y == b.y ? std::min(a.x, b.x) : x, hi = a.y == b.y ? std::max(a.x, b.x) : x;
      xl = std::min(xl, lo);
      xr = std::max(xr, hi);
    }
    if (xl > xr) continue;
    // Pixel centres within [xl, xr], one more each side for the exact test to settle.
    int left = std::max(0, static_cast<int>(std::ceil(std::max(xl, -1e6f) - 0.5f)) - 1);
    int right = std::min(view.width - 1, static_cast<int>(std::floor(std::min(xr, 1e6f) - 0.5f)) + 1);
    if (cover && (left > right || cover->Covers(py, left, right + 1))) continue;  // the settled span lies within
    const float dy = yc * (2 * view.tanY / view.height) - view.tanY;
    float sL = 0, tL = 0, sR = 0, tR = 0;
    while (left <= right && !solve(left, dy, sL, tL, true)) ++left;
    while (right > left && !solve(right, dy, sR, tR, true)) --right;
    if (left > right) continue;
    if (right == left) {
      sR = sL;
      tR = tL;
    }
    std::uint8_t* row = target.data() + static_cast<std::size_t>(py) * view.width * ch;
    if (paint.texels && !direct) line.resize(static_cast<std::size_t>(right - left + 1));
    // Pixels [a, b] of the span written; with texels, line holds the span's
    // texels from its left end (untinted).
    auto write = [&](int a, int b) {
      std::uint8_t* d = row + static_cast<std::size_t>(a) * ch;
      const int n = b - a + 1;
      written += n;
      if (!paint.texels) {
        for (int k = 0; k < n; ++k, d += ch) ch == 4 ? Blend<4>(d, paint.flat) : Blend<3>(d, paint.flat);
        return;
      }
      const std::uint32_t* texels = line.data() + (a - left);
      if (ch == 4 && paint.covers) {  // bilinear of opaque texels is opaque: nothing to blend
        if (!direct) std::memcpy(d, texels, static_cast<std::size_t>(n) * 4);
        return;
      }
      if (ch == 4 && (opaqueBelow || OpaqueRun(d, n))) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(texels);
        paint.tinted ? CompositeOpaqueRow<RowSource::Premultiplied, true>(d, bytes, n, paint.tint)
                     : CompositeOpaqueRow<RowSource::Premultiplied, false>(d, bytes, n, paint.tint);
        return;
      }
      for (int k = 0; k < n; ++k, d += ch) {
        const std::uint32_t p = paint.tinted ? Apply(texels[k], paint.tint) : texels[k];
        ch == 4 ? Blend<4>(d, p) : Blend<3>(d, p);
      }
    };
    // The texels of pixels [a, b] into line, segment by segment: a segment
    // runs kStep pixels from the span's left end, both ends solved exactly
    // (a later segment starts where the one before it ended).
    auto sampleBySegment = [&](int a, int b) {
      const int lastSegment = right > left ? (right - left - 1) / kStep : 0;  // it ends at right
      int px = left + std::min((a - left) / kStep, lastSegment) * kStep;
      float s0 = sL, t0 = tL;
      if (px != left && !solve(px, dy, s0, t0, false)) {  // as the segment before would have ended
        s0 = sR;
        t0 = tR;
      }
      for (;;) {
        const int end = std::min(px + kStep, right);
        float s1 = sR, t1 = tR;
        if (end != right && !solve(end, dy, s1, t1, false)) {  // rounding at a sliver: the last pixel's
          s1 = sR;
          t1 = tR;
        }
        const int n = end - px;
        const int last = end == right ? n : n - 1;  // the far end belongs to the next segment
        const int from = std::max(a, px) - px, to = std::min(b - px, last);  // the pixels wanted, from px
        std::uint32_t* out = line.data() + (px - left) + from;
        if (!fits(s0, t0) || !fits(s1, t1)) {  // far outside the texture: sample each pixel alone
          for (int k = from; k <= to; ++k) {
            const float w = n ? static_cast<float>(k) / n : 0;
            *out++ = SampleTexture(paint.texels, paint.iw, paint.ih, s0 + (s1 - s0) * w, t0 + (t1 - t0) * w);
          }
        } else {
          auto S = static_cast<std::int32_t>(s0 * 65536.0f);
          auto T = static_cast<std::int32_t>(t0 * 65536.0f);
          const std::int32_t dS = n ? static_cast<std::int32_t>((s1 - s0) * 65536.0f / n) : 0;
          const std::int32_t dT = n ? static_cast<std::int32_t>((t1 - t0) * 65536.0f / n) : 0;
          // Texel rows and columns of the segment's ends: between them, linear.
          const std::int32_t sLast = S + dS * last, tLast = T + dT * last;
          const bool within = std::min(S, sLast) >= 0 && (std::max(S, sLast) >> 16) < paint.iw - 1 &&
                              std::min(T, tLast) >= 0 && (std::max(T, tLast) >> 16) < paint.ih - 1;
          S += dS * from;
          T += dT * from;
          if (within) {  // no clamping: the four texels are two neighbours in two rows
            SampleRun(paint.texels, static_cast<std::size_t>(paint.iw), S, T, dS, dT, to - from + 1, out);
          } else {
            for (int k = from; k <= to; ++k, S += dS, T += dT)
              *out++ = SampleFixed(paint.texels, paint.iw, paint.ih, S >> 8, T >> 8);
          }
        }
        if (end == right || px + last >= b) break;
        px = end;
        s0 = s1;
        t0 = t1;
      }
    };
    // The same texels, the segments' ends solved first, then every segment
    // within the texture sampled by one call. base: line, or the target's
    // pixels where the texels go there unchanged.
    std::uint32_t* base = line.data();
    if (direct) base = reinterpret_cast<std::uint32_t*>(row) + left;
    auto sample = [&](int a, int b) {
      const int lastSegment = right > left ? (right - left - 1) / kStep : 0;  // it ends at right
      const int first = std::min((a - left) / kStep, lastSegment), final = std::min((b - left) / kStep, lastSegment);
      const int segmentCount = final - first + 1;
      // Four ends at a time, each worked out by the same operations as solve.
      const std::size_t endCount = static_cast<std::size_t>(segmentCount + 4) & ~std::size_t{3};
      endS.resize(endCount);
      endT.resize(endCount);
      for (std::size_t j = 0; j < endCount; j += 4) {
        I32x4 px;
        for (int k = 0; k < 4; ++k) px[k] = std::min(left + (first + static_cast<int>(j) + k) * kStep, right);
        const F32x4 dx = ((__builtin_convertvector(px, F32x4) + 0.5f) * sx) - view.tanX;
        const F32x4 denom = pl.n.x * dx + pl.n.y * dy + pl.n.z;
        const F32x4 depth = pl.na / denom;  // used only where denom is not near zero
        const I32x4 miss = ((denom < 1e-12f) & (denom > -1e-12f)) | (depth < view.nearZ) | (depth > view.farZ);
        const F32x4 u = depth * (pl.ku.x * dx + pl.ku.y * dy + pl.ku.z) - pl.au;
        const F32x4 v = depth * (pl.kv.x * dx + pl.kv.y * dy + pl.kv.z) - pl.av;
        // At the left end the span's own; where the ray misses (rounding at a
        // sliver) and at the right end, the last pixel's.
        const I32x4 atLeft = px == left, atRight = ((px == right) | miss) & ~atLeft;
        auto pick = [&](F32x4 solved, float l, float r) {
          const I32x4 lv = (I32x4)F32x4{l, l, l, l}, rv = (I32x4)F32x4{r, r, r, r};
          const I32x4 bits = ((I32x4)solved & ~(atLeft | atRight)) | (lv & atLeft) | (rv & atRight);
          return (F32x4)bits;
        };
        const F32x4 es = pick((f.uv.x + u * f.uv.width) * tw - 0.5f, sL, sR);
        const F32x4 et = pick((f.uv.y + v * f.uv.height) * th - 0.5f, tL, tR);
        std::memcpy(endS.data() + j, &es, sizeof es);
        std::memcpy(endT.data() + j, &et, sizeof et);
      }
      runs.clear();
      for (int j = 0; j < segmentCount; ++j) {
        const int px = left + (first + j) * kStep;
        const int end = std::min(px + kStep, right);
        const float s0 = endS[j], t0 = endT[j], s1 = endS[j + 1], t1 = endT[j + 1];
        const int n = end - px;
        const int last = end == right ? n : n - 1;  // the far end belongs to the next segment
        const int from = std::max(a, px) - px, to = std::min(b - px, last);  // the pixels wanted, from px
        std::uint32_t* out = base + (px - left) + from;
        auto put = [&](std::uint32_t texel) {  // out may be the picture's bytes
          std::memcpy(out++, &texel, 4);
        };
        if (!fits(s0, t0) || !fits(s1, t1)) {  // far outside the texture: sample each pixel alone
          for (int k = from; k <= to; ++k) {
            const float w = n ? static_cast<float>(k) / n : 0;
            put(SampleTexture(paint.texels, paint.iw, paint.ih, s0 + (s1 - s0) * w, t0 + (t1 - t0) * w));
          }
          continue;
        }
        auto S = static_cast<std::int32_t>(s0 * 65536.0f);
        auto T = static_cast<std::int32_t>(t0 * 65536.0f);
        // Over a whole segment dividing by 8 is multiplying by 1/8 exactly.
        auto step = [&](float d) {
          const float scaled = d * 65536.0f;
          return n == kStep ? static_cast<std::int32_t>(scaled * (1.0f / kStep))
                 : n        ? static_cast<std::int32_t>(scaled / static_cast<float>(n))
                            : 0;
        };
        const std::int32_t dS = step(s1 - s0), dT = step(t1 - t0);
        // Texel rows and columns of the segment's ends: between them, linear.
        const std::int32_t sLast = S + dS * last, tLast = T + dT * last;
        const bool within = std::min(S, sLast) >= 0 && (std::max(S, sLast) >> 16) < paint.iw - 1 &&
                            std::min(T, tLast) >= 0 && (std::max(T, tLast) >> 16) < paint.ih - 1;
        S += dS * from;
        T += dT * from;
        if (within) {  // no clamping: the four texels are two neighbours in two rows
          runs.push_back({S, T, dS, dT, to - from + 1, out});
        } else {
          for (int k = from; k <= to; ++k, S += dS, T += dT) put(SampleFixed(paint.texels, paint.iw, paint.ih, S >> 8, T >> 8));
        }
      }
      SampleSegments(paint.texels, static_cast<std::size_t>(paint.iw), runs.data(), static_cast<int>(runs.size()));
    };
    auto texels = [&](int a, int b) { segmentReference ? sampleBySegment(a, b) : sample(a, b); };
    if (!cover) {
      if (paint.texels) texels(left, right);
      write(left, right);
      continue;
    }
    cover->Gaps(py, left, right + 1, [&](int a, int b) {
      if (paint.texels) texels(a, b - 1);
      write(a, b - 1);
    });
    cover->Add(py, left, right + 1);
  }
}

// The box blur's inner loops eight bytes (columns) or a pixel's four channels
// (rows) at a time where the processor has AVX2, with the same 32-bit
// arithmetic as the plain loops, so the same bytes.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void BlurColumnsAvx2(std::uint8_t* out, const std::uint8_t* add, const std::uint8_t* sub,
                                                     std::uint32_t* sums, int n, std::uint32_t scale) {
  const __m256i factor = _mm256_set1_epi32(static_cast<int>(scale)), half = _mm256_set1_epi32(1 << 23);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i));
    const __m256i mean = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(s, factor), half), 24);
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(mean), _mm256_extracti128_si256(mean, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    const __m256i a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(add + i)));
    const __m256i b = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sub + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), _mm256_sub_epi32(_mm256_add_epi32(s, a), b));
  }
  for (; i < n; ++i) {
    out[i] = static_cast<std::uint8_t>((sums[i] * scale + (1u << 23)) >> 24);
    sums[i] += std::uint32_t(add[i]) - std::uint32_t(sub[i]);
  }
}

// Pixels [from, to) of a 4-channel row with the running sums of pixel from.
__attribute__((target("avx2"))) void BlurRowAvx2(std::uint8_t* out, const std::uint8_t* in, int from, int to, int r,
                                                 std::uint32_t sum[4], std::uint32_t scale) {
  const __m128i factor = _mm_set1_epi32(static_cast<int>(scale)), half = _mm_set1_epi32(1 << 23);
  __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum));
  for (int i = from; i < to; ++i) {
    const __m128i mean = _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi32(s, factor), half), 24);
    const __m128i words = _mm_packus_epi32(mean, mean);
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(out + i * 4, &bytes, 4);
    int a, b;
    std::memcpy(&a, in + (i + r + 1) * 4, 4);
    std::memcpy(&b, in + (i - r) * 4, 4);
    s = _mm_sub_epi32(_mm_add_epi32(s, _mm_cvtepu8_epi32(_mm_cvtsi32_si128(a))), _mm_cvtepu8_epi32(_mm_cvtsi32_si128(b)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sum), s);
}
#endif

// A box blur of a rectangle of the target in place, radius r pixels: a
// running sum along each row into a scratch copy, then down its columns
// back into the target, rows written in order.
void BoxBlur(Texture& target, int x0, int y0, int x1, int y1, int r) {
#if defined(__x86_64__)
  static const bool avx2 = sampler::HasAvx2();
#else
  constexpr bool avx2 = false;
#endif
  const int ch = target.channels(), stride = target.width() * ch;
  const int w = x1 - x0, h = y1 - y0, rowBytes = w * ch;
  const int taps = 2 * r + 1;
  const std::uint32_t scale = (1u << 24) / static_cast<std::uint32_t>(taps);  // sum × scale >> 24 = mean
  std::uint8_t* base = target.data() + static_cast<std::size_t>(y0) * stride + static_cast<std::size_t>(x0) * ch;
  std::vector<std::uint8_t> copy(static_cast<std::size_t>(rowBytes) * h);  // the rows pass's result

  // Rows: from the target into the copy, all channels of a pixel at once;
  // only the ends of a row need clamping.
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* in = base + std::size_t(y) * stride;
    std::uint8_t* out = copy.data() + std::size_t(y) * rowBytes;
    std::uint32_t sum[4] = {0, 0, 0, 0};
    auto px = [&](int i) { return in + std::clamp(i, 0, w - 1) * ch; };
    for (int i = -r; i <= r; ++i)
      for (int c = 0; c < ch; ++c) sum[c] += px(i)[c];
    auto step = [&](int i, const std::uint8_t* add, const std::uint8_t* sub) {
      for (int c = 0; c < ch; ++c) {
        out[i * ch + c] = static_cast<std::uint8_t>((sum[c] * scale + (1u << 23)) >> 24);
        sum[c] += std::uint32_t(add[c]) - std::uint32_t(sub[c]);
      }
    };
    const int lo = std::min(r, w), hi = std::max(lo, w - r - 1);
    int i = 0;
    for (; i < lo; ++i) step(i, px(i + r + 1), px(i - r));
#if defined(__x86_64__)
    if (ch == 4 && avx2) {
      BlurRowAvx2(out, in, i, hi, r, sum, scale);
      i = std::max(i, hi);
    }
#endif
    if (ch == 4)
      for (; i < hi; ++i) {
        const std::uint8_t* add = in + (i + r + 1) * 4;
        const std::uint8_t* sub = in + (i - r) * 4;
        std::uint8_t* o = out + i * 4;
        for (int c = 0; c < 4; ++c) {
          o[c] = static_cast<std::uint8_t>((sum[c] * scale + (1u << 23)) >> 24);
          sum[c] += std::uint32_t(add[c]) - std::uint32_t(sub[c]);
        }
      }
    for (; i < w; ++i) step(i, px(i + r + 1), px(i - r));
  }
  // Columns: from the copy back into the target, summed row by row.
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(rowBytes), 0);
  auto row = [&](int y) { return copy.data() + std::size_t(std::clamp(y, 0, h - 1)) * rowBytes; };
  for (int y = -r; y <= r; ++y) {
    const std::uint8_t* in = row(y);
    for (int i = 0; i < rowBytes; ++i) sums[i] += in[i];
  }
  for (int y = 0; y < h; ++y) {
    std::uint8_t* out = base + std::size_t(y) * stride;
    const std::uint8_t* add = row(y + r + 1);
    const std::uint8_t* sub = row(y - r);
#if defined(__x86_64__)
    if (avx2) {
      BlurColumnsAvx2(out, add, sub, sums.data(), rowBytes, scale);
      continue;
    }
#endif
    for (int i = 0; i < rowBytes; ++i) {
      out[i] = static_cast<std::uint8_t>((sums[i] * scale + (1u << 23)) >> 24);
      sums[i] += std::uint32_t(add[i]) - std::uint32_t(sub[i]);
    }
  }
}

// The same blur at half size, for wide radii over large opaque rectangles
// (the proximity blur covers the whole screen): each 2 × 2 block averaged,
// blurred with half the radius, stretched back. A quarter of the work, and
// within a few levels of the full-size blur, whose picture is already soft.
// False, with nothing done, when the rectangle is not all opaque.
bool HalfSizeBoxBlur(Texture& target, int x0, int y0, int x1, int y1, int r) {
  const int w = x1 - x0, h = y1 - y0, hw = (w + 1) / 2, hh = (h + 1) / 2;
  const std::size_t stride = static_cast<std::size_t>(target.width()) * 4;
  thread_local Texture small(0, 0);
  if (small.width() != hw || small.height() != hh) small.Reformat(hw, hh, TextureFormat::RGBA8);
  using U8x16 = std::uint8_t __attribute__((vector_size(16)));
  using U16x16 = std::uint16_t __attribute__((vector_size(32)));
  std::uint8_t opaque = 255;
  U8x16 all;
  std::memset(&all, 255, sizeof all);
  for (int j = 0; j < hh; ++j) {
    const std::uint8_t* a = target.data() + (y0 + 2 * j) * stride + x0 * 4;
    const std::uint8_t* b = 2 * j + 1 < h ? a + stride : a;  // an odd last row stands for two
    std::uint8_t* out = small.data() + static_cast<std::size_t>(j) * hw * 4;
    int i = 0;
    for (; 2 * i + 4 <= w; i += 2, out += 8) {  // four pixels of each row into two
      U8x16 ra, rb;
      std::memcpy(&ra, a + 8 * i, 16);
      std::memcpy(&rb, b + 8 * i, 16);
      all &= ra & rb;
      const U16x16 sum = __builtin_convertvector(ra, U16x16) + __builtin_convertvector(rb, U16x16);
      const U16x8 v = (__builtin_shufflevector(sum, sum, 0, 1, 2, 3, 8, 9, 10, 11) +
                       __builtin_shufflevector(sum, sum, 4, 5, 6, 7, 12, 13, 14, 15) + 2) >> 2;
      const U8x8 bytes = __builtin_convertvector(v, U8x8);
      std::memcpy(out, &bytes, 8);
    }
    for (; i < hw; ++i, out += 4) {
      const int k0 = 8 * i, k1 = 2 * i + 1 < w ? k0 + 4 : k0;
      for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>((a[k0 + c] + a[k1 + c] + b[k0 + c] + b[k1 + c] + 2) >> 2);
      opaque &= a[k0 + 3] & a[k1 + 3] & b[k0 + 3] & b[k1 + 3];
    }
  }
  for (int k = 3; k < 16; k += 4) opaque &= all[k];
  if (opaque != 255) return false;
  BoxBlur(small, 0, 0, hw, hh, r / 2);
  small.Apply();
  Painter painter(target);
  painter.SetClip(PixelBounds{x0, y0, x1, y1});
  painter.DrawTexture({static_cast<float>(x0), static_cast<float>(y0), 2.0f * hw, 2.0f * hh}, small);
  return true;
}

int BlurRadius(const View& view, const Face& f) {
  return static_cast<int>(std::lround(std::min(f.blur, 0.05f) * view.width));
}

// The pixels under a face's outline (all of the view when it reaches
// behind the camera).
PixelBounds Outline(const View& view, const Face& f) {
  const Vec3 corners[4] = {f.a, f.a + f.e1, f.a + f.e2, f.a + f.e1 + f.e2};
  float lx = 1e9f, ly = 1e9f, hx = -1e9f, hy = -1e9f;
  bool whole = false;
  for (const Vec3& c : corners) {
    if (c.z <= view.nearZ) {
      whole = true;  // reaches behind the camera: its outline is unbounded on screen
      break;
    }
    const float sx = (c.x / c.z / view.tanX * 0.5f + 0.5f) * view.width;
    const float sy = (c.y / c.z / view.tanY * 0.5f + 0.5f) * view.height;
    lx = std::min(lx, sx), ly = std::min(ly, sy), hx = std::max(hx, sx), hy = std::max(hy, sy);
  }
  const int x0 = whole ? 0 : std::clamp(static_cast<int>(std::floor(lx)), 0, view.width);
  const int y0 = whole ? 0 : std::clamp(static_cast<int>(std::floor(ly)), 0, view.height);
  const int x1 = whole ? view.width : std::clamp(static_cast<int>(std::ceil(hx)), 0, view.width);
  const int y1 = whole ? view.height : std::clamp(static_cast<int>(std::ceil(hy)), 0, view.height);
  return {x0, y0, x1, y1};
}

// A blurring face blurs what is already drawn under its outline (faces go
// back to front, so that is what lies behind it), then draws as any face.
void BlurBehind(Texture& target, const View& view, const Face& f, bool exact) {
  const int r = BlurRadius(view, f);
  if (r < 1) return;
  const auto [x0, y0, x1, y1] = Outline(view, f);
  if (x1 - x0 <= 1 || y1 - y0 <= 1) return;
  const bool halfSize = !exact && r >= 4 && target.channels() == 4 && x1 - x0 >= 64 && y1 - y0 >= 64;
  if (!halfSize || !HalfSizeBoxBlur(target, x0, y0, x1, y1, r)) BoxBlur(target, x0, y0, x1, y1, r);
}

// A textured face cut down to the part of it whose pixels can show: a
// sample there touches a texel that is not clear (a sprite's clear margins
// draw nothing, at the cost of every pixel they cover). False when no part
// can show.
bool TrimClearMargins(const Face& f, TextureCache& cache, Face& out) {
  out = f;
  if (!f.texture || f.texture->width() <= 0 || f.texture->height() <= 0 || f.uv.width == 0 || f.uv.height == 0)
    return true;
  const PixelBounds b = cache.Visible(f.texture);
  if (b.empty()) return false;
  const float tw = static_cast<float>(f.texture->width()), th = static_cast<float>(f.texture->height());
  // Samples between texel centres x0 − 1 and x1 (from the first texel's
  // centre) touch a visible texel; the face's u, v of those. Past a
  // texture's edge the edge texels are sampled again: a visible edge keeps
  // all of the face beyond it.
  auto range = [](float origin, float extent, float size, int lo, int hi, float& a, float& b) {
    constexpr float kAll = 1e30f;
    float p = ((lo - 0.5f) / size - origin) / extent, q = ((hi + 0.5f) / size - origin) / extent;
    if (lo == 0) p = extent > 0 ? -kAll : kAll;
    if (hi == static_cast<int>(size)) q = extent > 0 ? kAll : -kAll;
    a = std::min(p, q);
    b = std::max(p, q);
    a = std::max(a, 0.0f);
    b = std::min(b, 1.0f);
    return a < b;
  };
  float u0, u1, v0, v1;
  if (!range(f.uv.x, f.uv.width, tw, b.x0, b.x1, u0, u1) || !range(f.uv.y, f.uv.height, th, b.y0, b.y1, v0, v1))
    return false;
  if (u0 == 0 && u1 == 1 && v0 == 0 && v1 == 1) return true;
  out.a = f.a + f.e1 * u0 + f.e2 * v0;
  out.e1 = f.e1 * (u1 - u0);
  out.e2 = f.e2 * (v1 - v0);
  out.uv = {f.uv.x + u0 * f.uv.width, f.uv.y + v0 * f.uv.height, (u1 - u0) * f.uv.width, (v1 - v0) * f.uv.height};
  return true;
}

void DrawFace(Painter& painter, const View& view, const Face& f, TextureCache& cache, bool exact, bool opaqueBelow,
              long long& written) {
  if (!Visible(view, f)) return;
  if (f.blur > 0) BlurBehind(painter.target(), view, f, exact);
  if (exact) return DrawFaceExact(painter.target(), view, f, cache);
  // A blurring face keeps its outline: that is where it blurs.
  Face trimmed;
  if (f.blur <= 0 && !TrimClearMargins(f, cache, trimmed)) return;
  const Face& g = f.blur <= 0 ? trimmed : f;
  if (DrawFaceAsBlit(painter, view, g, cache, written)) return;
  Plane pl;
  if (Solve(g, pl)) DrawFaceSpans(painter.target(), view, g, pl, cache, written, nullptr, opaqueBelow);
}

// An opaque face drawn nearest first, where no nearer one has drawn.
void DrawOpaqueFace(Painter& painter, const View& view, const Face& f, TextureCache& cache, Coverage& cover,
                    bool opaqueBelow, long long& written) {
  if (!Visible(view, f)) return;
  if (DrawOpaqueFaceAsBlit(painter, view, f, cache, cover, written)) return;
  Plane pl;
  if (Solve(f, pl)) DrawFaceSpans(painter.target(), view, f, pl, cache, written, &cover, opaqueBelow);
}

// True when every texel is opaque, remembered by the texture's version.
bool OpaqueTexels(const TexturePtr& t, detail::OpacityMemo& memo) {
  if (t->KnownOpaque()) return true;
  if (memo.version == t->version() && memo.source.lock() == t) return memo.opaque;
  const std::uint8_t* p = t->data();
  const std::size_t n = static_cast<std::size_t>(t->width()) * t->height();
  bool opaque = true;
  for (std::size_t i = 0; i < n && opaque; i += 4096) {  // in blocks: a translucent one ends it early
    std::uint32_t all = 0xFF000000u;
    for (std::size_t k = i, e = std::min(n, i + 4096); k < e; ++k) {
      std::uint32_t texel;
      std::memcpy(&texel, p + 4 * k, 4);
      all &= texel;
    }
    opaque = (all >> 24) == 255;
  }
  memo = {t, t->version(), opaque};
  return opaque;
}

// A blurring face over the whole view (the proximity blur) leaves none of
// the detail behind it: what lies behind is drawn at half size, blurred
// with half the radius and stretched back, as the half-size blur does with
// a full-size picture, at a quarter of the cost. False, with nothing
// drawn, when no such face is there or the target is not one to do it in.
bool DrawBehindWholeBlurAtHalfSize(Painter& painter, const Camera& cam, const View& view,
                                   const std::vector<std::vector<Face>>& layers, TextureCache& cache, bool covered,
                                   bool opaqueBelow, long long& written) {
  if (painter.target().channels() != 4 || !opaqueBelow || view.width % 2 || view.height % 2 || view.width < 128 ||
      view.height < 128)
    return false;
  const Face* blur = nullptr;  // the last one
  for (const auto& faces : layers)
    for (const Face& f : faces)
      if (f.blur > 0 && Visible(view, f) && BlurRadius(view, f) >= 4) {
        const PixelBounds b = Outline(view, f);
        if (b.x0 == 0 && b.y0 == 0 && b.x1 == view.width && b.y1 == view.height) blur = &f;
      }
  if (!blur) return false;
  View half = view;
  half.width /= 2;
  half.height /= 2;
  thread_local Texture small(0, 0);
  if (small.width() != half.width || small.height() != half.height)
    small.Reformat(half.width, half.height, TextureFormat::RGBA8);
  Painter behind(small);
  if (!covered) behind.Clear(cam.clearColor);
  if (const TexturePtr& background = cam.backgroundTexture)
    cache.DrawScaled(behind, {0, 0, static_cast<float>(half.width), static_cast<float>(half.height)}, background,
                     Color::White(), cam.backgroundUvRect);
  bool before = true;
  for (const auto& faces : layers)
    for (const Face& f : faces) {
      if (&f == blur) {
        BoxBlur(small, 0, 0, half.width, half.height, BlurRadius(view, f) / 2);
        small.ApplyOpaque();  // drawn over opaque pixels only
        painter.DrawTexture({0, 0, static_cast<float>(view.width), static_cast<float>(view.height)}, small);
        Face plain = f;
        plain.blur = 0;
        DrawFace(painter, view, plain, cache, false, opaqueBelow, written);
        before = false;
      } else if (before) {
        DrawFace(behind, half, f, cache, false, true, written);
      } else {
        DrawFace(painter, view, f, cache, false, opaqueBelow, written);
      }
    }
  return true;
}

struct WorldOptions {
  bool exact;        // the plain rasterizer, back to front
  bool frontToBack;  // opaque worlds nearest first
  detail::OpacityMemo& background;
  long long& written;  // pixels the faces wrote
  std::span<const PixelBounds> wanted = {};  // empty: all of the target
};

// The pixels outside the wanted rectangles, marked as drawn, so that
// drawing nearest first leaves them alone.
void CoverUnwanted(Coverage& cover, std::span<const PixelBounds> wanted, int width, int height) {
  thread_local std::vector<Coverage::Run> runs;
  for (int y = 0; y < height; ++y) {
    runs.clear();
    for (const PixelBounds& b : wanted)
      if (y >= b.y0 && y < b.y1 && b.x1 > b.x0) runs.push_back({std::max(0, b.x0), std::min(width, b.x1)});
    std::sort(runs.begin(), runs.end(), [](const Coverage::Run& a, const Coverage::Run& b) { return a.x0 < b.x0; });
    int at = 0;
    for (const Coverage::Run& r : runs) {
      cover.Add(y, at, r.x0);
      at = std::max(at, r.x1);
    }
    cover.Add(y, at, width);
  }
}

// Each mask's faces sorted among themselves and drawn over the ones before.
// When every face that shows is opaque, the same picture is drawn the other
// way round, nearest first, each pixel by the face a back-to-front painting
// would have left there.
void DrawWorld(const Runtime& rt, const Camera& cam, Texture& target, TextureCache& cache, const WorldOptions& o,
               std::span<const std::uint32_t> masks) {
  const View view = ViewOf(cam, target);
  o.written = 0;
  const std::vector<std::vector<Face>> layers = CollectFaces(rt, cam, masks);
  bool opaque = !o.exact && o.frontToBack;
  for (const auto& faces : layers)
    for (const Face& f : faces) opaque = opaque && (!Visible(view, f) || OpaqueFace(f, cache));
  Painter painter(target);
  const TexturePtr& background = cam.backgroundTexture;
  // An opaque background (the AR camera's picture) covers every pixel: a
  // clear under it never shows. Opaque faces without a background: the
  // clear colour goes only where no face drew, afterwards.
  const bool covered = !o.exact && background && background->width() > 0 && background->height() > 0 &&
                       OpaqueTexels(background, o.background);
  const bool clearAfter = opaque && !background;
  // Source-over onto opaque pixels leaves them opaque, whatever is drawn
  // (and an opaque face's pixels are its own, whatever lies below).
  const bool opaqueBelow = target.channels() == 4 && (covered || ToByte(cam.clearColor.a) == 255);
  if (!opaque && !o.exact &&
      DrawBehindWholeBlurAtHalfSize(painter, cam, view, layers, cache, covered, opaqueBelow, o.written))
    return;
  if (!covered && !clearAfter) painter.Clear(cam.clearColor);
  if (background)
    cache.DrawScaled(painter, {0, 0, static_cast<float>(target.width()), static_cast<float>(target.height())},
                     background, Color::White(), cam.backgroundUvRect);
  if (!opaque) {
    for (const auto& faces : layers)
      for (const Face& f : faces) DrawFace(painter, view, f, cache, o.exact, opaqueBelow, o.written);
    return;
  }
  thread_local Coverage cover;
  cover.Reset(target.width(), target.height());
  if (!o.wanted.empty()) CoverUnwanted(cover, o.wanted, target.width(), target.height());
  for (auto layer = layers.rbegin(); layer != layers.rend() && !cover.Full(); ++layer)
    for (auto f = layer->rbegin(); f != layer->rend() && !cover.Full(); ++f)
      DrawOpaqueFace(painter, view, *f, cache, cover, opaqueBelow, o.written);
  if (!clearAfter) return;
  const Color c = cam.clearColor;
  const std::uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  const int ch = target.channels();
  thread_local std::vector<std::uint8_t> clearRow;  // a row of the clear colour, copied from
  clearRow.resize(static_cast<std::size_t>(target.width()) * ch);
  for (std::size_t i = 0; i < clearRow.size(); i += ch) std::memcpy(clearRow.data() + i, px, static_cast<std::size_t>(ch));
  for (int y = 0; y < target.height(); ++y)
    cover.Gaps(y, 0, target.width(), [&](int x0, int x1) {
      std::memcpy(target.data() + (static_cast<std::size_t>(y) * target.width() + x0) * ch, clearRow.data(),
                  static_cast<std::size_t>(x1 - x0) * ch);
    });
}

/* UI */

// The caret of the field being typed into: a bar in its text's colour after
// the code point before the caret, on the text's line.
void DrawCaret(Runtime& rt, Painter& painter) {
  ui::InputField* field = ui::EventSystem::Of(rt).focused();
  if (!field || !field->CaretVisible()) return;
  ui::Text* text = field->textComponent.get();
  if (!text || !text->isActiveAndEnabled() || !text->rectTransform()) return;
  const Rect r = text->rectTransform()->WorldRect();
  TextStyle style;
  style.size = text->DrawnFontSize();
  style.bold = text->bold;
  style.wrap = false;
  if (style.size < 0.5f) return;
  const std::string& s = text->text;
  const float prefix = s.empty() ? 0 : TextRenderer::Shared().Measure(std::string_view(s).substr(0, field->caretPosition()), style).x;
  const float full = s.empty() ? 0 : TextRenderer::Shared().Measure(s, style).x;
  const int column = static_cast<int>(text->alignment) % 3, row = static_cast<int>(text->alignment) / 3;
  const float left = column == 0 ? r.x : column == 1 ? r.x + (r.width - full) / 2 : r.x + r.width - full;
  const float height = style.size * 1.15f;
  const float bottom = row == 0 ? r.y + r.height - height : row == 1 ? r.y + (r.height - height) / 2 : r.y;
  const float width = std::max(2.0f, std::round(style.size * 0.07f));
  painter.FillRect({left + prefix, bottom, width, height}, text->color);
}

void DrawUi(Runtime& rt, Texture& target, TextureCache& cache) {
  Painter painter(target);
  // Controls that cannot be pressed now and have a look for it.
  std::vector<std::pair<const ui::Graphic*, Color>> disabled;
  for (ui::Selectable* s : rt.FindObjectsOfType<ui::Selectable>())
    if (s->disabledColor && !s->interactable && s->targetGraphic) disabled.push_back({s->targetGraphic.get(), *s->disabledColor});
  auto colorOf = [&](const ui::Graphic* g, Color own) {
    for (const auto& [graphic, color] : disabled)
      if (graphic == g) return color;
    return own;
  };
  for (ui::Graphic* g : ui::GraphicsInDrawOrder(rt)) {
    if (!g->Draws()) continue;  // the rule the UI finds use too
    if (auto* image = dynamic_cast<ui::Image*>(g)) {
      const Rect r = image->DrawRect();
      const Color color = colorOf(image, image->color);
      if (image->sprite)
        cache.DrawScaled(painter, r, image->sprite, color, {0, 0, 1, 1});
      else
        painter.FillRect(r, color);
    } else if (auto* raw = dynamic_cast<ui::RawImage*>(g)) {
      const Rect r = raw->rectTransform()->WorldRect();
      if (raw->texture)
        cache.DrawScaled(painter, r, raw->texture, raw->color, raw->uvRect);
      else
        painter.FillRect(r, raw->color);
    } else if (auto* text = dynamic_cast<ui::Text*>(g)) {
      TextStyle style;
      style.size = text->DrawnFontSize();
      style.color = text->color;
      style.alignment = static_cast<TextAnchor>(static_cast<int>(text->alignment));
      style.wrap = text->wrap;
      style.bold = text->bold;
      style.lineSpacing = text->lineSpacing;
      TextRenderer::Shared().Draw(painter, text->rectTransform()->WorldRect(), text->text, style);
    }
  }
  DrawCaret(rt, painter);
}

}  // namespace

/* SERVICE */

Renderer& Renderer::Of(Runtime& runtime) { return detail::ServiceOf<Renderer>(runtime, Stage::Render); }
Renderer& Renderer::Current() { return Of(Runtime::Current()); }

void Renderer::SetEnabled(bool enabled) { _enabled = enabled; }
void Renderer::SetExactFaces(bool exact) { _exactFaces = exact; }
void Renderer::SetFrontToBack(bool frontToBack) { _frontToBack = frontToBack; }
void Renderer::SetSegmentedSpans(bool segmented) { segmentReference = segmented; }

void Renderer::RunStage() {
  if (!_enabled) return;
  Render();
}

/* FRAMES */

void Renderer::RenderCamera(Runtime& runtime, const Camera& camera, Texture& target) {
  if (target.width() == 0 || target.height() == 0) return;
  Renderer& r = Of(runtime);
  DrawWorld(runtime, camera, target, r._cache, {r._exactFaces, r._frontToBack, r._background, r._worldPixels}, {&camera.cullingMask, 1});
}

void Renderer::RenderCameraLayers(Runtime& runtime, const Camera& camera, Texture& target,
                                  std::span<const std::uint32_t> masks, std::span<const PixelBounds> wanted) {
  if (target.width() == 0 || target.height() == 0) return;
  Renderer& r = Of(runtime);
  DrawWorld(runtime, camera, target, r._cache, {r._exactFaces, r._frontToBack, r._background, r._worldPixels, wanted},
            masks);
}

void Renderer::Render(Runtime& runtime, Texture& target) {
  if (target.width() == 0 || target.height() == 0) return;
  Renderer& r = Of(runtime);
  TextureCache& cache = r._cache;
  if (Camera* cam = Camera::main(runtime)) {
    DrawWorld(runtime, *cam, target, cache, {r._exactFaces, r._frontToBack, r._background, r._worldPixels}, {&cam->cullingMask, 1});
  } else {
    Painter(target).Clear(Color::Black());
  }
  DrawUi(runtime, target, cache);
}

void Renderer::Render() {
  Camera* main = Camera::main(_runtime);
  // Cameras drawing into textures go first, so a raw image showing one is current.
  for (Camera* cam : _runtime.FindObjectsOfType<Camera>())
    if (cam != main && cam->isActiveAndEnabled() && cam->targetTexture) {
      RenderCamera(_runtime, *cam, *cam->targetTexture);
      cam->targetTexture->Apply();
    }
  const Input& input = Input::Of(_runtime);  // the screen size of this runtime (see Screen.h)
  if (_screen.width() != input.screenWidth() || _screen.height() != input.screenHeight())
    _screen.Reformat(input.screenWidth(), input.screenHeight(), TextureFormat::RGBA8);
  Render(_runtime, _screen);
  _screen.Apply();
  _cache.EndFrame();
  ++_frames;
}

const Texture& Renderer::ReadScreen() {
  if (!_enabled || _frames == 0) Render();
  return _screen;
}

bool Renderer::Screenshot(const std::string& pngPath) { return SavePng(ReadScreen(), pngPath); }

}  // namespace engine
