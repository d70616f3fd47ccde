/*
 * Turns camera frames into half-size textures that others read through the picture methods. While
 * enabled, a frame event acquires the latest CPU image, converts it straight into a fresh
 * texture's memory, releases the image and applies the texture. The span rawTextureData points
 * into m_Texture's pixels, so the two change together.
 */
#include "game/qr/ARCamera4QRCode.h"

#include <algorithm>
#include <cstdint>

namespace kelvorn {

using platform::ar::XRCpuImage;

void ARCamera4QRCode::OnEnable() {
  if (platform::ar::ARCameraManager* manager = m_CameraManager.get()) {
    _frameToken = manager->frameReceived.AddListener(
        [this](const platform::ar::ARCameraFrameEventArgs& frame) { OnCameraFrameReceived(frame); });
    // Remembered separately because SetCameraManager may replace m_CameraManager while the
    // listener is still attached to this one.
    _listenedTo = manager;
  }
}

void ARCamera4QRCode::OnDisable() { KillCam(); }

void ARCamera4QRCode::KillCam() {
  if (platform::ar::ARCameraManager* manager = _listenedTo.get()) manager->frameReceived.RemoveListener(_frameToken);
  _listenedTo.reset();
  _frameToken = 0;
}

void ARCamera4QRCode::OnCameraFrameReceived(const platform::ar::ARCameraFrameEventArgs&) {
  platform::ar::ARCameraManager* manager = m_CameraManager.get();
  if (!manager || !manager->TryAcquireLatestCpuImage(image)) return;

  const int w = image.width(), h = image.height();
  // Integer halving drops an odd pixel: 641 x 481 gives 320 x 240.
  const XRCpuImage::ConversionParams params{
      .inputRect = {0, 0, w, h},
      .outputDimensions = {w / 2, h / 2},
      .outputFormat = XRCpuImage::Format::RGBA32,
      .transformation = XRCpuImage::Transformation::MirrorY,  // texture rows go bottom first
  };
  // Every byte is the conversion's, so none is cleared first.
  m_Texture = std::make_shared<engine::Texture>(w / 2, h / 2, engine::TextureFormat::RGBA8, engine::Unset{});
  rawTextureData = {m_Texture->data(), m_Texture->byteSize()};

  // Released whether or not the conversion works; a failure goes on to the
  // frame event's error log and leaves the texture unapplied and clear.
  try {
    image.Convert(params, rawTextureData.data(), rawTextureData.size());
  } catch (...) {
    // The texture was created uninitialised, so a conversion that stops halfway would otherwise
    // leave arbitrary bytes in m_Texture, which stays set after the throw.
    std::fill(rawTextureData.begin(), rawTextureData.end(), std::uint8_t{0});
    image.Dispose();
    throw;
  }
  image.Dispose();

  m_Texture->Apply();
  isPlaying = true;
}

void ARCamera4QRCode::DestroyTexture() {
  m_Texture.reset();
  // The span owns nothing, so it is emptied along with the pointer rather than left aimed at
  // pixels that may be gone.
  rawTextureData = {};
}

int ARCamera4QRCode::Width() const { return m_Texture ? m_Texture->width() : 0; }
int ARCamera4QRCode::Height() const { return m_Texture ? m_Texture->height() : 0; }

std::optional<std::vector<engine::Color>> ARCamera4QRCode::GetPixels(int x, int y, int w, int h) const {
  if (!m_Texture) return std::nullopt;
  return m_Texture->GetPixels(x, y, w, h);
}

std::size_t ARCamera4QRCode::GetPixelBytes(int x, int y, int w, int h, std::span<std::uint8_t> out) const {
  return m_Texture ? m_Texture->GetPixelBytes(x, y, w, h, out) : 0;
}

}  // namespace kelvorn
