#pragma once
// The layout rectangle of a UI element: anchors in the parent rectangle, a
// pivot, an anchored position and a size delta, scaled by the object's local
// scale. Pixels, origin bottom left, y up. Everything under a Canvas.
//
// The layout fields are the truth for size and position; the scene object's
// transform follows them (so position() of a UI object is its pivot on the
// screen), and a write to the object's local or world position — a tween of
// local x, a SetPosition onto another element — is taken back into
// anchoredPosition. The two are brought in step by SyncTransform, which runs
// at every WorldRect read, at the UI event pass and after each tween step.
// When both changed since the last sync, anchoredPosition wins.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine::ui {

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};  // pivot relative to the anchors' reference point
  Vec2 sizeDelta{100, 100};     // size beyond the anchors' span

  // Stretch to fill the parent with the given insets (left, bottom, right, top).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // Fixed size at anchor point (ax, ay) of the parent with the pivot there too.
  void Place(Vec2 anchor, Vec2 position, Vec2 size, Vec2 pivotAt = {0.5f, 0.5f});

  Rect rect() const;        // own rectangle in the parent's rectangle space (unscaled)
  Rect localRect() const;   // own rectangle about its own pivot, in its own units
  Rect WorldRect() const;   // on screen in pixels, after canvas and parent scaling
  Vec2 WorldCenter() const; // centre of WorldRect: where to tap it
  Vec2 size() const;        // own size in canvas units

  // Brings the scene object's transform and anchoredPosition in step (this
  // element and its ancestors). Cheap; called by the readers above.
  void SyncTransform() const;

  // For layout; set by the canvas on its own rect.
  static RectTransform* Of(const SceneObject& o);

 protected:
  // A root canvas lays itself out on the screen instead of in a parent.
  virtual bool IsLayoutRoot() const { return false; }
  virtual Vec2 RootSize() const { return {}; }
  virtual void PlaceRoot() const {}

 private:
  struct Layout {
    Vec2 anchorMin, anchorMax, sizeDelta;
  };
  friend class AspectRatioFitter;
  Layout Effective(Vec2 parentSize) const;  // the fields, after an aspect-ratio fitter
  RectTransform* ParentRect() const;
  Rect ParentLocalRect() const;             // the parent's rectangle in the parent's space
  Vec2 AnchorReference(const Layout& l, const Rect& parent) const;
  void SyncSelf() const;

  // The last values SyncTransform wrote or read, to tell which side changed.
  mutable bool _synced = false;
  mutable Vec2 _lastAnchored;
  mutable Vec2 _lastLocal;
};

}  // namespace engine::ui
