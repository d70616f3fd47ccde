/*
 * Sets up the process-wide camera and AR simulation from the options, then holds code cards in
 * front of them. The constructor picks the camera source, ShowCode puts one card into both the
 * virtual feed and the simulated world, and HideCode takes both away. StageWorld hangs a selection
 * of codes along the chosen place and needs a runtime that already exists. ShowCode and HideCode
 * share _arCard, the handle of the card held up, where 0 means none.
 */
#include "apps/common/Devices.h"

#include <stdexcept>
#include <vector>

#include "engine/core/Runtime.h"
#include "game/qr/QrNames.h"
#include "platform/ar/SimulatedDevice.h"
#include "platform/ar/SimulatedWorld.h"
#include "platform/camera/FeedFactory.h"
#include "platform/camera/VirtualCameraFeed.h"
#include "platform/qrdecode/QrDraw.h"

namespace kelvorn::apps {

Devices::Devices(DeviceOptions options) : _options(std::move(options)) {
  if (_options.world != "park" && _options.world != "home" && _options.world != "room")
    throw std::invalid_argument("--world takes park, home or room, not '" + _options.world + "'");
  platform::ar::SimulatedDevice device;
  device.availability =
      _options.arSimulated ? platform::ar::DeviceAvailability::Supported : platform::ar::DeviceAvailability::Unsupported;
  platform::ar::SetSimulatedDevice(device);

  const std::string& cam = _options.camera;
  if (cam == "virtual") {
    _virtual = std::make_shared<platform::camera::VirtualCameraFeed>();
    // The factory gets its own share of the feed and returns the same one on each call, so what
    // _virtual shows is what the scan screen sees.
    auto feed = _virtual;
    platform::camera::SetFeedFactory([feed] { return feed; });
  } else if (cam == "webcam" || cam.rfind("webcam:", 0) == 0) {
    platform::camera::SetFeedFactory({});
    platform::camera::SetDefaultFeedSpec(cam == "webcam" ? "webcam:/dev/video0" : cam);
  } else if (cam.rfind("file:", 0) == 0 && cam.size() > 5) {
    // The size test asks for something after "file:", so the bare prefix is refused.
    platform::camera::SetFeedFactory({});
    platform::camera::SetDefaultFeedSpec(cam);
  } else {
    throw std::invalid_argument("--camera takes webcam[:DEVICE], file:PATH or virtual, not '" + cam + "'");
  }
}

// The factory is process-wide and may hold a share of the virtual feed; clearing it gives that
// share up.
Devices::~Devices() { platform::camera::SetFeedFactory({}); }

// Names must match whole. Any other word passes through unchanged, so a mistyped name becomes the
// text of a card and not an error.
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
  // The encoded picture is dropped; only whether the text fits matters here.
  if (!platform::qrdecode::EncodeQr(text))
    throw std::invalid_argument("the text does not fit in a QR code (" + std::to_string(text.size()) + " bytes)");
  // A label goes along only when a name was resolved to a different text.
  if (_virtual) _virtual->Show(text, nameOrText != text ? nameOrText : std::string());
  auto& world = platform::ar::SimulatedWorld::Of(rt);
  if (_arCard) world.HideCard(_arCard);
  _arCard = world.ShowCardInFront(text, 0.45f, 0.2f);
}

void Devices::StageWorld(engine::Runtime& rt) {
  if (!_options.arSimulated) return;
  using platform::ar::SimulatedPlace;
  auto& world = platform::ar::SimulatedWorld::Of(rt);
  const SimulatedPlace place = _options.world == "park"   ? SimulatedPlace::Park
                               : _options.world == "home" ? SimulatedPlace::Home
                                                          : SimulatedPlace::Room;
  world.SetPlace(place);
  const auto spots = world.CardSpots();
  // The start and the end need a spot each.
  if (spots.size() < 2) return;
  const QrCodeLocation set = place == SimulatedPlace::Park ? QrCodeLocation::Labyrinth : QrCodeLocation::Home;
  std::vector<const QrCode*> animals;
  const QrCode *start = nullptr, *end = nullptr;
  for (const auto& code : QrNames::AllCodes()) {
    if (code.location != set) continue;
    if (code.name.find("START") != std::string_view::npos) start = &code;
    else if (code.name.find("END") != std::string_view::npos) end = &code;
    else animals.push_back(&code);
  }
  // The start first along the way, the end last, animals between.
  std::vector<const QrCode*> hung{start};
  // Two spots are kept back for start and end: with 5 spots i runs from 0 to 2, so three animals
  // are hung at most.
  for (std::size_t i = 0; i + 2 < spots.size() && i < animals.size(); ++i) hung.push_back(animals[i]);
  hung.push_back(end);
  // The last entry goes to the last spot even when animals run short: with 5 spots and 2 animals
  // hung has 4 entries, on spots 0, 1, 2 and 4. A set without a start or end code leaves that
  // entry null and its spot bare.
  for (std::size_t i = 0; i < hung.size(); ++i)
    if (hung[i]) world.ShowCard(std::string(hung[i]->content), i + 1 == hung.size() ? spots.back() : spots[i], 0.2f);
}

void Devices::HideCode(engine::Runtime& rt) {
  if (_virtual) _virtual->Hide();
  if (_arCard) platform::ar::SimulatedWorld::Of(rt).HideCard(_arCard);
  _arCard = 0;
}

}  // namespace kelvorn::apps
