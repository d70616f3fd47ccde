#pragma once
// engine::Renderer: the software renderer. One per runtime (Renderer::Of),
// drawing into the screen image, a Texture of the screen's size:
//  1. the main camera's clear colour, then its background texture stretched
//     over the whole screen (the AR camera image); black without a camera;
//     no clear under an opaque background, which covers it all;
//  2. the world that camera sees: QuadRenderers and BoxRenderers of active
//     objects whose layer is in its culling mask, back to front by the depth
//     of each face's centre (painter's algorithm), perspective-correct; when
//     every face is opaque, the same picture nearest first, each pixel drawn
//     once (front to back, by the pixels each face covers); a
//     quad whose material has a positive "_BlurStrength" first blurs what is
//     drawn under its outline, by that many screen widths (up to 0.05;
//     wide blurs of large rectangles at half size);
//  3. every UI canvas in sortingOrder, hierarchy order inside: images, raw
//     images and texts (ui::GraphicsInDrawOrder).
// Only active objects and enabled components are drawn.
//
// When enabled (a window or a recording is attached) it draws in the
// runtime's Render stage every frame. Disabled (the default, for headless
// runs) it draws only when the screen is read: ReadScreen and Screenshot
// then render the scene as it is at that moment. Cameras other than the main
// one that have a target texture are drawn into it on every rendered frame.
// Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"

namespace engine {

class Camera;

namespace detail {
template <typename T>
T& ServiceOf(Runtime&, Stage);

// Whether a texture's texels are all opaque, as of one version of it.
struct OpacityMemo {
  std::weak_ptr<const Texture> source;
  std::uint64_t version = ~0ull;
  bool opaque = false;
};
}  // namespace detail

class Renderer {
 public:
  static Renderer& Of(Runtime& runtime);  // this runtime's renderer, made on first use
  static Renderer& Current();             // Of(Runtime::Current())

  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void SetEnabled(bool enabled);  // draw in every frame's Render stage
  bool enabled() const { return _enabled; }
  // World faces by the plain per-pixel rasterizer instead of the fast paths,
  // and blurs at full size: the measure the fast ones are compared against.
  // Off by default.
  void SetExactFaces(bool exact);
  bool exactFaces() const { return _exactFaces; }
  // Opaque worlds nearest first (on, the default) or back to front like any
  // other: the measure the nearest-first picture is compared against.
  void SetFrontToBack(bool frontToBack);
  bool frontToBack() const { return _frontToBack; }
  // World spans sampled one segment at a time, the way they were drawn
  // before whole spans went through one sampler call: the measure for that
  // path. This thread only; for tests.
  static void SetSegmentedSpans(bool segmented);

  void Render();                                 // draw a frame into the screen image now
  const Texture& ReadScreen();                   // the last frame (drawn now when disabled or none yet)
  bool Screenshot(const std::string& pngPath);   // ReadScreen written as PNG
  long long framesRendered() const { return _frames; }
  // Pixels the world's faces wrote in the last world drawn, by the fast
  // paths: the screen's pixels times the overdraw.
  long long worldPixelsWritten() const { return _worldPixels; }

  // One frame of this runtime (main camera, then canvases) into any target.
  static void Render(Runtime& runtime, Texture& target);
  // What a camera sees (clear, background, world; no UI) into a target of
  // the camera's pixel size.
  static void RenderCamera(Runtime& runtime, const Camera& camera, Texture& target);
  // The same with the world in layers: each culling mask's objects sorted
  // among themselves and drawn over all of the masks before (the camera's
  // own mask is not used). One clear and one background for all of them.
  // With wanted given, only the pixels within those rectangles need be
  // drawn: the others may keep what they held.
  static void RenderCameraLayers(Runtime& runtime, const Camera& camera, Texture& target,
                                 std::span<const std::uint32_t> masks, std::span<const PixelBounds> wanted = {});

 private:
  template <typename T>
  friend T& detail::ServiceOf(Runtime&, Stage);
  explicit Renderer(Runtime& runtime) : _runtime(runtime) {}
  void RunStage();

  Runtime& _runtime;
  bool _enabled = false;
  bool _exactFaces = false;
  bool _frontToBack = true;
  long long _frames = 0;
  long long _worldPixels = 0;
  TextureCache _cache;
  detail::OpacityMemo _background;  // the last camera background drawn
  Texture _screen{0, 0};
};

}  // namespace engine
