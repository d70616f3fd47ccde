#include "apps/common/Devices.h"

#include <stdexcept>

#include "engine/core/Runtime.h"
#include "game/qr/QrNames.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/ar/SimulatedWorld.h"
#include "platform/camera/FeedFactory.h"
#include "platform/camera/VirtualCameraFeed.h"
#include "platform/qrdecode/QrDraw.h"

namespace kelvorn::apps {

Devices::Devices(DeviceOptions options) : _options(std::move(options)) {
  platform::ar::SimulatedDevice device;
  device.availability =
      _options.arSimulated ? platform::ar::DeviceAvailability::Supported : platform::ar::DeviceAvailability::Unsupported;
  platform::ar::SetSimulatedDevice(device);

  const std::string& cam = _options.camera;
  if (cam == "virtual") {
    _virtual = std::make_shared<platform::camera::VirtualCameraFeed>();
    auto feed = _virtual;
    platform::camera::SetFeedFactory([feed] { return feed; });
  } else if (cam == "webcam" || cam.rfind("webcam:", 0) == 0) {
    platform::camera::SetFeedFactory({});
    platform::camera::SetDefaultFeedSpec(cam == "webcam" ? "webcam:/dev/video0" : cam);
  } else if (cam.rfind("file:", 0) == 0 && cam.size() > 5) {
    platform::camera::SetFeedFactory({});
    platform::camera::SetDefaultFeedSpec(cam);
  } else {
    throw std::invalid_argument("--camera takes webcam[:DEVICE], file:PATH or virtual, not '" + cam + "'");
  }
}

Devices::~Devices() { platform::camera::SetFeedFactory({}); }

std::string Devices::ResolveCode(const std::string& nameOrText) {
  for (const auto& code : QrNames::AllCodes())
    if (code.name == nameOrText) return std::string(code.content);
  return nameOrText;
}

void Devices::ShowCode(engine::Runtime& rt, const std::string& nameOrText) {
  std::string text = ResolveCode(nameOrText);
  // Checked before the card changes: a refused code leaves nothing held up,
  // rather than the previous card or the part of the text before a NUL.
  if (text.find('\0') != std::string::npos) throw std::invalid_argument("a code text cannot hold a NUL byte");
  if (!platform::qrdecode::EncodeQr(text))
    throw std::invalid_argument("the text does not fit in a QR code (" + std::to_string(text.size()) + " bytes)");
  if (_virtual) _virtual->Show(text, nameOrText != text ? nameOrText : std::string());
  auto& world = platform::ar::SimulatedWorld::Of(rt);
  if (_arCard) world.HideCard(_arCard);
  _arCard = world.ShowCardInFront(text, 0.45f, 0.2f);
}

void Devices::HideCode(engine::Runtime& rt) {
  if (_virtual) _virtual->Hide();
  if (_arCard) platform::ar::SimulatedWorld::Of(rt).HideCard(_arCard);
  _arCard = 0;
}

}  // namespace kelvorn::apps
