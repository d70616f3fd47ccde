/*
 * Computes UI rectangles from anchors, pivot and size delta, and keeps scene transforms in step
 * with them. Sizes are worked out recursively up to a layout root, which takes its size from the
 * screen divided by the canvas scale, or to the screen itself when the parent has no
 * RectTransform. SyncTransform walks the same chain, placing ancestors before the element, and
 * WorldRect then maps the local rectangle through the finished transforms. An aspect-ratio fitter
 * steps in through Effective, so size and position both use the adjusted layout.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"

// Index: layout helpers, RectTransform, Graphic, Canvas, CanvasScaler,
// AspectRatioFitter. They share this file because they are one layout.

namespace engine::ui {
namespace {

constexpr Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }

}  // namespace

/* ---- RectTransform ---- */

RectTransform* RectTransform::Of(const SceneObject& o) { return o.GetComponent<RectTransform>(); }

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  sizeDelta = {-(left + right), -(bottom + top)};
  // The position offsets the pivot for uneven insets and uses the current pivot, so set pivot
  // before calling this. With left 10, right 30 and pivot 0.5, sizeDelta.x is -40 and the position
  // is 10 - 20 = -10. In a parent 200 wide the pivot sits at 90 and the width is 160, which puts
  // the left edge at 10.
  anchoredPosition = Vec2{left, bottom} + Mul(sizeDelta, pivot);
}

void RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotAt) {
  anchorMin = anchorMax = anchor;
  pivot = pivotAt;
  anchoredPosition = position;
  sizeDelta = size;
}

// Looks one level up only. A plain object between two UI elements breaks the chain, and the lower
// one is laid out against the screen.
RectTransform* RectTransform::ParentRect() const {
  SceneObject* p = object().parent();
  return p ? Of(*p) : nullptr;
}

Rect RectTransform::ParentLocalRect() const {
  if (RectTransform* p = ParentRect()) return p->localRect();
  // Outside any UI tree: the screen, from the parent's origin.
  Vec2 screen = Input::Of(runtime()).screenSize();
  return {0, 0, screen.x, screen.y};
}

// Adjusts a copy; the element's own fields stay as set until AspectRatioFitter::Apply writes the
// result back.
RectTransform::Layout RectTransform::Effective(Vec2 parentSize) const {
  Layout l{anchorMin, anchorMax, sizeDelta};
  if (auto* fitter = GetComponent<AspectRatioFitter>(); fitter && fitter->enabled())
    l = fitter->Adjust(l, parentSize);
  return l;
}

Vec2 RectTransform::size() const {
  if (IsLayoutRoot()) return RootSize();
  Rect p = ParentLocalRect();
  Vec2 ps{p.width, p.height};
  Layout l = Effective(ps);
  // With a parent 200 wide, anchors 0.25 to 0.75 and a delta of -20, the width is 100 - 20 = 80.
  // When both anchors are equal the span is zero and sizeDelta is the whole size.
  return Mul(ps, l.anchorMax - l.anchorMin) + l.sizeDelta;
}

Vec2 RectTransform::AnchorReference(const Layout& l, const Rect& parent) const {
  Vec2 ps{parent.width, parent.height};
  Vec2 amin = Vec2{parent.x, parent.y} + Mul(ps, l.anchorMin);
  Vec2 amax = Vec2{parent.x, parent.y} + Mul(ps, l.anchorMax);
  // The pivot picks a point between the two anchors. The parent's rectangle is taken about its own
  // pivot, so the result is in the same space as the child's local position: a parent 200 wide
  // with pivot 0.5 starts at -100, and anchors 0 to 1 with pivot 0.5 give 0.
  return amin + Mul(amax - amin, pivot);
}

Rect RectTransform::localRect() const {
  Vec2 s = size();
  return {-s.x * pivot.x, -s.y * pivot.y, s.x, s.y};
}

Rect RectTransform::rect() const {
  SyncTransform();
  Vec2 s = size();
  Vec3 p = object().localPosition();
  return {p.x - s.x * pivot.x, p.y - s.y * pivot.y, s.x, s.y};
}

void RectTransform::SyncTransform() const {
  if (IsLayoutRoot()) {
    PlaceRoot();
    return;
  }
  if (RectTransform* p = ParentRect()) p->SyncTransform();
  SyncSelf();
}

void RectTransform::SyncSelf() const {
  Rect parent = ParentLocalRect();
  Vec2 ref = AnchorReference(Effective({parent.width, parent.height}), parent);
  SceneObject& o = object();
  Vec3 local = o.localPosition();
  Vec2 local2{local.x, local.y};
  auto* self = const_cast<RectTransform*>(this);  // layout cache of a logically const read
  // A changed local position is taken back only if anchoredPosition is untouched since the last
  // sync. With ref 100 and position 20 the object sits at 120; moving it to 150 makes the position
  // 50. Had the field also been set to 30, the object would go to 130. On the first sync the field
  // wins. If only the parent's size changed, ref shifts and the object follows its anchors.
  if (_synced && anchoredPosition == _lastAnchored && local2 != _lastLocal)
    self->anchoredPosition = local2 - ref;  // the object was moved directly
  Vec2 want = ref + anchoredPosition;
  if (want != local2) o.SetLocalPosition({want.x, want.y, local.z});
  _synced = true;
  _lastAnchored = anchoredPosition;
  _lastLocal = want;
}

Rect RectTransform::WorldRect() const {
  SyncTransform();
  Rect r = localRect();
  const SceneObject& o = object();
  // All four corners are needed because rotation or a negative scale can make any of them the
  // extreme. The result is the upright box around the shape: a square of side 100 turned by 45
  // degrees gives sides of about 141.
  Vec3 corners[4] = {o.TransformPoint({r.x, r.y, 0}), o.TransformPoint({r.x + r.width, r.y, 0}),
                     o.TransformPoint({r.x, r.y + r.height, 0}),
                     o.TransformPoint({r.x + r.width, r.y + r.height, 0})};
  float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (auto& c : corners) {
    x0 = std::min(x0, c.x);
    x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y);
    y1 = std::max(y1, c.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 RectTransform::WorldCenter() const {
  Rect r = WorldRect();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

/* ---- Graphic ---- */

RectTransform* Graphic::rectTransform() const { return RectTransform::Of(object()); }
Canvas* Graphic::canvas() const { return CanvasOf(object()); }


bool Graphic::Draws() const {
  auto* r = rectTransform();
  if (color.a <= 0 || !r) return false;
  Rect w = r->WorldRect();
  return w.width > 0 && w.height > 0;
}

/* ---- Canvas ---- */

Canvas* CanvasOf(const SceneObject& o) { return o.GetComponentInParent<Canvas>(); }

bool Canvas::isRootCanvas() const {
  SceneObject* p = object().parent();
  return !p || !Of(*p);
}

// May return a canvas that is not a root, when the climb finds no further canvas; scaleFactor
// checks for that and answers 1.
Canvas* Canvas::rootCanvas() const {
  const Canvas* c = this;
  while (!c->isRootCanvas()) {
    Canvas* up = CanvasOf(*c->object().parent());
    if (!up) break;
    c = up;
  }
  return const_cast<Canvas*>(c);
}

float Canvas::scaleFactor() const {
  const Canvas* root = rootCanvas();
  if (!root->isRootCanvas()) return 1;  // a UI tree without a root canvas
  auto* scaler = root->GetComponent<CanvasScaler>();
  if (!scaler || !scaler->enabled()) return 1;
  return scaler->ScaleFactorFor(Input::Of(runtime()).screenSize());
}

// Uses the same factor that PlaceRoot applies as scale, so the root covers the screen exactly:
// 1920 pixels at factor 2 are 960 units.
Vec2 Canvas::RootSize() const {
  return Input::Of(runtime()).screenSize() * (1.0f / scaleFactor());
}

void Canvas::PlaceRoot() const {
  Vec2 screen = Input::Of(runtime()).screenSize();
  SceneObject& o = object();
  float s = scaleFactor();
  // Dividing by the parent's scale makes the world scale come out as s: factor 2 under a parent
  // scaled 0.5 needs a local scale of 4. A zero parent scale skips the division.
  Vec3 parentScale = o.parent() ? o.parent()->lossyScale() : Vec3::One();
  auto div = [](float a, float b) { return b != 0 ? a / b : a; };
  o.SetRotation(Quat::Identity());
  o.SetLocalScale({div(s, parentScale.x), div(s, parentScale.y), div(s, parentScale.z)});
  o.SetPosition({screen.x * pivot.x, screen.y * pivot.y, 0});
}

/* ---- CanvasScaler ---- */

float CanvasScaler::ScaleFactorFor(Vec2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
  Vec2 ref = referenceResolution;
  // Keeps zero sizes out of the divisions and logarithms below.
  if (screen.x < 1 || screen.y < 1 || ref.x < 1 || ref.y < 1) return 1;
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  float w = std::log2(screen.x / ref.x);
  float h = std::log2(screen.y / ref.y);
  // Blends the width and height ratios as logarithms, so doubling and halving cancel out. A
  // 1600x600 screen with an 800x1200 reference has ratios 2 and 0.5; a match of 0.5 gives 1, where
  // a plain average would give 1.25.
  return std::exp2(w + (h - w) * m);
}

/* ---- AspectRatioFitter ---- */

RectTransform::Layout AspectRatioFitter::Adjust(RectTransform::Layout l, Vec2 ps) const {
  if (aspectRatio <= 0 || !std::isfinite(aspectRatio)) return l;
  Vec2 span = Mul(ps, l.anchorMax - l.anchorMin);
  switch (aspectMode) {
    case AspectMode::None:
      break;
    case AspectMode::WidthControlsHeight:
      // Subtracting span.y cancels the anchors' share that size() adds back. Stretched over a
      // 200x100 parent with ratio 4, the height must be 50, so the delta is -50.
      l.sizeDelta.y = (span.x + l.sizeDelta.x) / aspectRatio - span.y;
      break;
    case AspectMode::HeightControlsWidth:
      l.sizeDelta.x = (span.y + l.sizeDelta.y) * aspectRatio - span.x;
      break;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
      if (ps.x <= 0 || ps.y <= 0) break;
      bool wider = ps.x / ps.y > aspectRatio;  // the parent is wider than the ratio
      // Fitting takes the parent's height when the parent is wider than the ratio; enveloping
      // takes it when it is not. For a 200x100 parent and ratio 1, fitting gives 100x100 and
      // enveloping 200x200.
      bool byHeight = (aspectMode == AspectMode::FitInParent) == wider;
      Vec2 s = byHeight ? Vec2{ps.y * aspectRatio, ps.y} : Vec2{ps.x, ps.x / aspectRatio};
      l.anchorMin = {0, 0};
      l.anchorMax = {1, 1};
      l.sizeDelta = s - ps;
      break;
    }
  }
  return l;
}

void AspectRatioFitter::Apply() {
  auto* r = RectTransform::Of(object());
  if (!r || !enabled()) return;
  Rect p = r->ParentLocalRect();
  auto l = r->Effective({p.width, p.height});
  r->anchorMin = l.anchorMin;
  r->anchorMax = l.anchorMax;
  r->sizeDelta = l.sizeDelta;
}

}  // namespace engine::ui
