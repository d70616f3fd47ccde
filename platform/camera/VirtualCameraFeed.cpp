// Index: the card, the scene (geometry, then lighting, blur, noise), the feed.

#include "platform/camera/VirtualCameraFeed.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Text.h"
#include "platform/qrdecode/QrDraw.h"

namespace platform::camera {
namespace {

constexpr int kModule = 8;           // card texels per module
constexpr int kPad = 12;             // card border beyond the code's own margin
constexpr int kCaption = 44;         // caption strip under the code
constexpr float kCodeSpan = 360;     // on-screen size of the code at distance 1
constexpr float kFocal = 1100;       // pixels; about 60 degrees across 1280

struct V3 {
  float x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

V3 RotX(V3 v, float deg) {
  float r = deg * engine::kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}
V3 RotY(V3 v, float deg) {
  float r = deg * engine::kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}
V3 RotZ(V3 v, float deg) {
  float r = deg * engine::kDeg2Rad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
// The order matters: the card tilts about its vertical axis, then the horizontal one, and rotation
// comes last, so it spins the already tilted card within the picture plane.
V3 Turn(V3 v, const CardSettings& s) { return RotZ(RotX(RotY(v, s.tiltY), s.tiltX), s.rotation); }

// Wood: a warm brown with soft grain running across.
void Table(int px, int py, float* rgb) {
  // py drives the waves, so the grain runs along rows, and the inner sine bends it slowly with px.
  // The sum stays within 0.09 either way, so red lies between 0.43 and 0.61.
  float grain = 0.06f * std::sin(py * 0.045f + 2.5f * std::sin(px * 0.008f)) +
                0.03f * std::sin(py * 0.31f + px * 0.002f);
  rgb[0] = 0.52f + grain;
  rgb[1] = 0.37f + grain * 0.8f;
  rgb[2] = 0.24f + grain * 0.5f;
}

void Bilinear(const engine::Texture& t, float u, float v, float* rgb) {
  // Texel centres lie at half units, so u = 0.5 reads texel 0 alone. Near an edge, u = 0.2 gives
  // x0 = -1, and clamping makes both neighbours texel 0.
  u -= 0.5f;
  v -= 0.5f;
  int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
  float fx = u - x0, fy = v - y0;
  const int w = t.width(), h = t.height();
  auto at = [&](int x, int y) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return t.data() + (static_cast<std::size_t>(y) * w + x) * t.channels();
  };
  const std::uint8_t *a = at(x0, y0), *b = at(x0 + 1, y0), *c = at(x0, y0 + 1), *d = at(x0 + 1, y0 + 1);
  for (int k = 0; k < 3; ++k) {
    float top = a[k] + (b[k] - a[k]) * fx, bottom = c[k] + (d[k] - c[k]) * fx;
    rgb[k] = (top + (bottom - top) * fy) / 255.0f;
  }
}

// One box pass along rows (step 1) or columns (step width) of a 3-channel image.
void BoxPass(std::vector<float>& img, int width, int height, int radius, bool alongRows) {
  const int n = alongRows ? width : height, lines = alongRows ? height : width;
  const std::size_t step = alongRows ? 3 : static_cast<std::size_t>(width) * 3;
  // The pass writes in place, so it reads from a copy of the line; otherwise the window would pick
  // up values already averaged.
  std::vector<float> line(static_cast<std::size_t>(n) * 3);
  for (int l = 0; l < lines; ++l) {
    float* base = img.data() + (alongRows ? static_cast<std::size_t>(l) * width * 3 : static_cast<std::size_t>(l) * 3);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) line[i * 3 + k] = base[i * step + k];
    for (int k = 0; k < 3; ++k) {
      float sum = 0;
      for (int i = -radius; i <= radius; ++i) sum += line[std::clamp(i, 0, n - 1) * 3 + k];
      for (int i = 0; i < n; ++i) {
        base[i * step + k] = sum / (2 * radius + 1);
        sum += line[std::min(i + radius + 1, n - 1) * 3 + k] - line[std::max(i - radius, 0) * 3 + k];
      }
    }
  }
}

}  // namespace

/* ---- the card ---- */

engine::TexturePtr DrawCodeCard(std::string_view text, std::string_view caption) {
  auto code = qrdecode::DrawQrCode(text, kModule, 4);
  if (!code) return nullptr;
  const int side = code->width();
  // A code of side 232 gives a 256 x 300 card with the code at (12, 56): 12 texels of border on
  // the left, right and top, and the caption strip plus border below.
  auto card = std::make_shared<engine::Texture>(side + 2 * kPad, side + 2 * kPad + kCaption);
  card->Fill(engine::Color::White());
  card->ReadPixels(*code, 0, 0, side, side, kPad, kPad + kCaption);
  if (!caption.empty())
    engine::TextRenderer::Shared().Draw(*card, {float(kPad), 4.0f, float(side), float(kCaption - 4)}, caption, 26,
                                        engine::Color{0.15f, 0.15f, 0.2f, 1}, engine::TextAnchor::MiddleCenter,
                                        false);
  card->Apply();
  return card;
}

/* ---- the scene ---- */

void DrawTableScene(engine::Texture& out, int width, int height, const engine::Texture* card,
                    const CardSettings& s) {
  if (out.width() != width || out.height() != height || out.format() != engine::TextureFormat::RGBA8)
    out.Reformat(width, height, engine::TextureFormat::RGBA8);
  std::vector<float> img(static_cast<std::size_t>(width) * height * 3);

  // The card plane: centre, axes in card texels. The code with its margin
  // (card width less the border) spans kCodeSpan pixels at distance 1.
  V3 centre{}, u{}, v{}, n{};
  float cw = 0, ch = 0;
  if (card) {
    cw = float(card->width());
    ch = float(card->height());
    // Projection scales by kFocal / depth, so this depth makes the code cover kCodeSpan / distance
    // pixels: 360 at 1, 180 at 2. The lower bound keeps the card in front of the camera at zero or
    // negative distance.
    const float depth = kFocal * (cw - 2 * kPad) / kCodeSpan * std::max(s.distance, 0.05f);
    // Scaling by depth / kFocal cancels the projection, so s.x and s.y are pixel offsets from the
    // picture's centre at whatever distance.
    centre = {s.x * depth / kFocal, s.y * depth / kFocal, depth};
    u = Turn({1, 0, 0}, s);
    v = Turn({0, 1, 0}, s);
    n = Cross(u, v);
  }
  const float cx = width / 2.0f, cy = height / 2.0f;
  const float cn = Dot(centre, n);
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      float* rgb = img.data() + (static_cast<std::size_t>(py) * width + px) * 3;
      if (card) {
        V3 ray{px + 0.5f - cx, py + 0.5f - cy, kFocal};
        // The ray meets the card's plane where Dot(ray * t, n) equals Dot(centre, n). A plane seen
        // edge-on has no usable crossing and t <= 0 lies behind the camera; both fall through to
        // the table.
        float denom = Dot(ray, n);
        if (std::fabs(denom) > 1e-6f) {
          float t = cn / denom;
          if (t > 0) {
            V3 hit = ray * t - centre;
            float tu = Dot(hit, u) + cw / 2, tv = Dot(hit, v) + ch / 2;
            if (tu >= 0 && tv >= 0 && tu < cw && tv < ch) {
              Bilinear(*card, tu, tv, rgb);
              if (s.inverted)
                for (int k = 0; k < 3; ++k) rgb[k] = 1 - rgb[k];
              continue;
            }
          }
        }
      }
      Table(px, py, rgb);
    }

  // Contrast turns about mid-grey: at 0.5, white 1.0 becomes 0.75 before brightness is added.
  // Values may leave 0 to 1 here; they are clamped on conversion to bytes.
  for (auto& c : img) c = (c - 0.5f) * s.contrast + 0.5f + s.brightness;
  // A blur below 0.5 rounds to radius 0 and is skipped. Three box passes each way come close to a
  // Gaussian.
  const int radius = static_cast<int>(std::lround(s.blur));
  if (radius > 0)
    for (int pass = 0; pass < 3; ++pass) {
      BoxPass(img, width, height, radius, true);
      BoxPass(img, width, height, radius, false);
    }
  if (s.noise > 0) {
    // Seeding anew for each drawing makes equal settings give the same noise. It comes after the
    // blur, which would smooth it away.
    std::mt19937 rng(s.seed);
    std::normal_distribution<float> dist(0, s.noise);
    for (auto& c : img) c += dist(rng);
  }

  std::uint8_t* px = out.data();
  for (std::size_t i = 0, j = 0; i < img.size(); i += 3, j += 4) {
    for (int k = 0; k < 3; ++k) px[j + k] = static_cast<std::uint8_t>(std::lround(std::clamp(img[i + k], 0.0f, 1.0f) * 255));
    px[j + 3] = 255;
  }
  out.Apply();
}

/* ---- the feed ---- */

VirtualCameraFeed::VirtualCameraFeed(int width, int height) : _width(width), _height(height) {}

void VirtualCameraFeed::Show(std::string text, std::string caption) {
  auto card = DrawCodeCard(text, caption);
  // A text that fails leaves the card on show, and its text, unchanged.
  if (!card) {
    engine::LogError("Virtual camera: the text does not fit in a QR code");
    return;
  }
  _card = std::move(card);
  _text = std::move(text);
  _dirty = true;
}

void VirtualCameraFeed::Hide() {
  _card.reset();
  _text.reset();
  _dirty = true;
}

void VirtualCameraFeed::SetSettings(const CardSettings& settings) {
  _settings = settings;
  _dirty = true;
}

bool VirtualCameraFeed::StartSource() {
  _dirty = true;  // every start delivers a first picture
  return true;
}

bool VirtualCameraFeed::PullFrame(engine::Texture& texture) {
  // Several changes between two pulls cost one drawing, and an unchanged scene costs none.
  if (!_dirty) return false;
  _dirty = false;
  DrawTableScene(texture, _width, _height, _card.get(), _settings);
  return true;
}

}  // namespace platform::camera
