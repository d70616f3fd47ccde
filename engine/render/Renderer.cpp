#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/RuntimeService.h"
#include "engine/physics/Camera.h"
#include "engine/render/BoxRenderer.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Painter.h"
#include "engine/render/PixelOps.h"
#include "engine/render/QuadRenderer.h"
#include "engine/physics/ParticleEmitter.h"
#include "engine/render/Text.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

// Index: SERVICE, WORLD (faces, rasterizing), UI, FRAMES.
//
// World faces are parallelograms in camera space. Each pixel's ray from the
// camera is intersected with the face's plane; the hit gives the depth and
// the face coordinates (u, v) exactly, so textures are perspective-correct
// and faces crossing the near plane need no clipping.

namespace engine {

static_assert(static_cast<int>(ui::TextAnchor::MiddleCenter) == static_cast<int>(TextAnchor::MiddleCenter) &&
                  static_cast<int>(ui::TextAnchor::LowerRight) == static_cast<int>(TextAnchor::LowerRight),
              "UI and text anchors are listed in the same order");

namespace {

using namespace pixel;

/* WORLD */

struct Face {
  Vec3 a, e1, e2;  // corner and edges (u along e1, v along e2), camera space
  Vec3 normal;     // the side it is seen from, camera space
  TexturePtr texture;
  Rect uv{0, 0, 1, 1};
  Color color;
  bool doubleSided = true;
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

bool Drawn(const Component& c, const Camera& cam) {
  return c.isActiveAndEnabled() && ((cam.cullingMask >> (c.object().layer() & 31)) & 1u);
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

std::vector<Face> CollectFaces(const Runtime& rt, const Camera& cam) {
  std::vector<Face> faces;
  auto toCam = [&](Vec3 world) { return cam.WorldToCameraPoint(world); };
  for (QuadRenderer* q : rt.FindObjectsOfType<QuadRenderer>()) {
    if (!Drawn(*q, cam)) continue;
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
    faces.push_back(f);
  }
  const Vec3 light = Vec3{0.3f, 1, -0.5f}.Normalized();
  for (BoxRenderer* b : rt.FindObjectsOfType<BoxRenderer>()) {
    if (!Drawn(*b, cam)) continue;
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
        faces.push_back(f);
      }
  }
  // Particles: small squares facing the camera, fading out with age.
  for (ParticleEmitter* e : rt.FindObjectsOfType<ParticleEmitter>()) {
    if (!Drawn(*e, cam)) continue;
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
      faces.push_back(f);
    }
  }
  for (Face& f : faces) f.depth = (f.a + f.e1 * 0.5f + f.e2 * 0.5f).z;
  std::stable_sort(faces.begin(), faces.end(), [](const Face& x, const Face& y) { return x.depth > y.depth; });
  return faces;
}

// Bilinear and clamped over premultiplied texels; s and t in texels from the
// first texel's centre, in 8-bit fixed point.
std::uint32_t SampleTexture(const std::uint32_t* texels, int w, int h, float s, float t) {
  const int si = static_cast<int>(s * 256.0f + 65536.0f) - 65536;  // floor for s > -256
  const int ti = static_cast<int>(t * 256.0f + 65536.0f) - 65536;
  const auto fx = static_cast<std::uint32_t>(si & 255), fy = static_cast<std::uint32_t>(ti & 255);
  const int x0 = std::clamp(si >> 8, 0, w - 1), x1 = std::clamp((si >> 8) + 1, 0, w - 1);
  const int y0 = std::clamp(ti >> 8, 0, h - 1), y1 = std::clamp((ti >> 8) + 1, 0, h - 1);
  const std::uint32_t* r0 = texels + static_cast<std::size_t>(y0) * w;
  const std::uint32_t* r1 = texels + static_cast<std::size_t>(y1) * w;
  return Lerp(Lerp(r0[x0], r0[x1], fx), Lerp(r1[x0], r1[x1], fx), fy);
}

void DrawFace(Texture& target, const View& view, const Face& f, TextureCache& cache) {
  if (!f.doubleSided && Dot(f.normal, f.a) >= 0) return;  // seen from behind (camera at the origin)
  const Vec3 corners[4] = {f.a, f.a + f.e1, f.a + f.e2, f.a + f.e1 + f.e2};
  int inFront = 0, beyond = 0;
  for (const Vec3& c : corners) {
    inFront += c.z > view.nearZ;
    beyond += c.z > view.farZ;
  }
  if (inFront == 0 || beyond == 4) return;

  int x0 = 0, y0 = 0, x1 = view.width, y1 = view.height;
  if (inFront == 4) {  // all projectable: the bounding box of the corners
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

  const Vec3 n = Cross(f.e1, f.e2);
  const float nn = Dot(n, n);
  const float na = Dot(n, f.a);
  if (nn < 1e-20f || std::fabs(na) < 1e-9f) return;  // degenerate, or edge-on through the camera
  // Hit point H = t·d with t = na / (n·d); H − a = u·e1 + v·e2 solved with
  // u = (H − a)·(e2 × n) / |n|², v = (H − a)·(n × e1) / |n|².
  const Vec3 ku = Cross(f.e2, n) / nn, kv = Cross(n, f.e1) / nn;
  const float au = Dot(f.a, ku), av = Dot(f.a, kv);

  const Tint tint = MakeTint(f.color);
  const bool tinted = !tint.plain();
  const std::uint32_t flat = Premultiply(ToByte(f.color.r), ToByte(f.color.g), ToByte(f.color.b), ToByte(f.color.a));
  const Texture* tex = f.texture && f.texture->width() > 0 && f.texture->height() > 0 ? f.texture.get() : nullptr;
  const std::uint32_t* texels = tex ? cache.Premultiplied(f.texture).data() : nullptr;
  const int iw = tex ? tex->width() : 0, ih = tex ? tex->height() : 0;
  const float tw = static_cast<float>(iw), th = static_cast<float>(ih);
  const int ch = target.channels();
  const float stepX = 2 * view.tanX / view.width;

  // n·d, (ku·d) and (kv·d) are linear along a row: step them.
  const float dNx = n.x * stepX, dUx = ku.x * stepX, dVx = kv.x * stepX;
  for (int py = y0; py < y1; ++py) {
    const float dy = ((py + 0.5f) * 2 / view.height - 1) * view.tanY;
    std::uint8_t* row = target.data() + static_cast<std::size_t>(py) * view.width * ch;
    const float dx0 = ((x0 + 0.5f) * 2 / view.width - 1) * view.tanX;
    float denom = n.x * dx0 + n.y * dy + n.z;
    float du = ku.x * dx0 + ku.y * dy + ku.z;
    float dv = kv.x * dx0 + kv.y * dy + kv.z;
    for (int px = x0; px < x1; ++px, denom += dNx, du += dUx, dv += dVx) {
      if (std::fabs(denom) < 1e-12f) continue;
      const float t = na / denom;  // depth along the view axis
      if (t < view.nearZ || t > view.farZ) continue;
      const float u = t * du - au;
      const float v = t * dv - av;
      if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
      std::uint32_t p = flat;
      if (tex) {
        p = SampleTexture(texels, iw, ih, (f.uv.x + u * f.uv.width) * tw - 0.5f, (f.uv.y + v * f.uv.height) * th - 0.5f);
        if (tinted) p = Apply(p, tint);
      }
      std::uint8_t* d = row + static_cast<std::size_t>(px) * ch;
      ch == 4 ? Blend<4>(d, p) : Blend<3>(d, p);
    }
  }
}

void DrawWorld(const Runtime& rt, const Camera& cam, Texture& target, TextureCache& cache) {
  Painter painter(target);
  painter.Clear(cam.clearColor);
  if (cam.backgroundTexture)
    cache.DrawScaled(painter, {0, 0, static_cast<float>(target.width()), static_cast<float>(target.height())},
                     cam.backgroundTexture, Color::White(), cam.backgroundUvRect);
  const View view = ViewOf(cam, target);
  for (const Face& f : CollectFaces(rt, cam)) DrawFace(target, view, f, cache);
}

/* UI */

void DrawUi(Runtime& rt, Texture& target, TextureCache& cache) {
  Painter painter(target);
  for (ui::Graphic* g : ui::GraphicsInDrawOrder(rt)) {
    if (!g->Draws()) continue;  // the rule the UI finds use too
    if (auto* image = dynamic_cast<ui::Image*>(g)) {
      const Rect r = image->DrawRect();
      if (image->sprite)
        cache.DrawScaled(painter, r, image->sprite, image->color, {0, 0, 1, 1});
      else
        painter.FillRect(r, image->color);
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
}

}  // namespace

/* SERVICE */

Renderer& Renderer::Of(Runtime& runtime) { return detail::ServiceOf<Renderer>(runtime, Stage::Render); }
Renderer& Renderer::Current() { return Of(Runtime::Current()); }

void Renderer::SetEnabled(bool enabled) { _enabled = enabled; }

void Renderer::RunStage() {
  if (!_enabled) return;
  Render();
}

/* FRAMES */

void Renderer::RenderCamera(Runtime& runtime, const Camera& camera, Texture& target) {
  if (target.width() == 0 || target.height() == 0) return;
  DrawWorld(runtime, camera, target, Of(runtime)._cache);
}

void Renderer::Render(Runtime& runtime, Texture& target) {
  if (target.width() == 0 || target.height() == 0) return;
  TextureCache& cache = Of(runtime)._cache;
  if (Camera* cam = Camera::main(runtime)) {
    DrawWorld(runtime, *cam, target, cache);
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
