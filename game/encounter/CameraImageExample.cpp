/*
 * Samples the centre colour of the latest camera image by converting it into a half-size texture
 * and reading the middle pixel. An acquired image must be disposed on each way out, so the early
 * returns do it too. On failure both the colour and the previous texture stay as they were.
 */
#include "game/encounter/CameraImageExample.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/Camera.h"
#include "engine/core/SceneObject.h"
#include "platform/ar/ARCameraManager.h"
#include "platform/ar/XRCpuImage.h"

namespace kelvorn {

std::string ColorText(const engine::Color& c) {
  char text[96];
  std::snprintf(text, sizeof text, "RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
  return text;
}

void CameraImageExample::OnEnable() {
  engine::Camera* main = engine::Camera::main();
  cameraManager = main ? main->object().GetComponent<platform::ar::ARCameraManager>() : nullptr;
}

// Drops the texture only; the last sampled colour remains in c.
void CameraImageExample::OnDisable() { m_Texture.reset(); }

void CameraImageExample::OnCameraFrameReceived() {
  auto* manager = cameraManager.get();
  platform::ar::XRCpuImage image;
  if (!manager || !manager->TryAcquireLatestCpuImage(image)) return;
  using Image = platform::ar::XRCpuImage;
  // An image of 640 by 480 becomes 320 by 240, with its centre read at (160, 120). A side of 1
  // pixel halves to 0 and is refused below.
  const int w = image.width() / 2, h = image.height() / 2;
  if (w < 1 || h < 1) {
    image.Dispose();
    return;
  }
  const Image::ConversionParams params{{0, 0, image.width(), image.height()}, {w, h}, Image::Format::RGBA32,
                                       Image::Transformation::MirrorY};
  std::vector<std::uint8_t> buffer;
  try {
    // The allocation sits inside the try as well, so its failure also disposes the image.
    buffer.resize(image.GetConvertedDataSize(params));
    image.Convert(params, buffer.data(), buffer.size());
  } catch (const std::exception& e) {
    image.Dispose();
    engine::LogError(std::string("Camera colour: the camera image could not be converted: ") + e.what());
    return;
  }
  image.Dispose();
  auto tex = std::make_shared<engine::Texture>(w, h, engine::TextureFormat::RGBA8);
  std::copy(buffer.begin(), buffer.end(), tex->data());
  tex->Apply();
  m_Texture = std::move(tex);
  c = m_Texture->GetPixel(w / 2, h / 2);
  engine::LogInfo("color = " + ColorText(c));
}

}  // namespace kelvorn
