#pragma once
// The AR camera as a picture source for the QR decoder: each camera frame
// becomes a new half-size RGBA texture, upright as Texture::GetPixels reads
// it (the conversion mirrors the rows; see platform/ar/XRCpuImage.h).
//
// The bridge never destroys the previous frame's texture itself: its
// decoder destroys the current one at the end of every pass, so a texture
// lives until the next decoder pass. Listens to frames while active.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/render/Texture.h"
#include "platform/ar/ARCameraManager.h"
#include "platform/ar/XRCpuImage.h"

namespace kelvorn {

class ARCamera4QRCode : public engine::Component {
 public:
  /* AUTHORED */
  engine::Ref<platform::ar::ARCameraManager> m_CameraManager;  // source of frames
  const engine::Ref<platform::ar::ARCameraManager>& cameraManager() const { return m_CameraManager; }
  void SetCameraManager(engine::Ref<platform::ar::ARCameraManager> manager) { m_CameraManager = std::move(manager); }  // listened to from the next activation

  /* STATE */
  engine::TexturePtr m_Texture;              // the picture of the latest frame, or none
  bool isPlaying = false;                    // a frame has been converted; never cleared
  platform::ar::XRCpuImage image;            // the frame being converted; released after each
  std::span<std::uint8_t> rawTextureData;    // m_Texture's pixel memory, written by the conversion

  /* PICTURE */
  engine::TexturePtr GetCapture() const { return m_Texture; }
  void DestroyTexture();  // the current texture goes
  int Width() const;      // of m_Texture; 0 without one
  int Height() const;
  // That rectangle of m_Texture (rows bottom first, clamped); none without a texture.
  std::optional<std::vector<engine::Color>> GetPixels(int x, int y, int w, int h) const;
  // The same rectangle as the texture's own RGBA bytes (Texture::GetPixelBytes);
  // the pixel count, 0 without a texture or when out is too small.
  std::size_t GetPixelBytes(int x, int y, int w, int h, std::span<std::uint8_t> out) const;

  /* CONTROLS */
  void KillCam();    // stops listening to camera frames
  void StartWork() {}
  void StopWork() {}

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnCameraFrameReceived(const platform::ar::ARCameraFrameEventArgs& frame);

  engine::Ref<platform::ar::ARCameraManager> _listenedTo;
  engine::ListenerToken _frameToken = 0;
};

}  // namespace kelvorn
