#pragma once
// The devices a desktop or headless run plays with: the simulated AR phone
// (or none), and the camera the scan screen opens (a webcam, a picture file
// or a virtual code card held in view). "show-code" holds a printed code in
// front of whichever camera is in use.

#include <memory>
#include <optional>
#include <string>

namespace engine {
class Runtime;
}
namespace platform::camera {
class VirtualCameraFeed;
}

namespace kelvorn::apps {

struct DeviceOptions {
  bool arSimulated = false;          // --ar sim|off
  std::string camera = "virtual";    // --camera webcam[:DEVICE]|file:PATH|virtual
  std::string world = "room";        // --world park|home|room: where the simulated AR phone stands
};

class Devices {
 public:
  // Checks the options; throws std::invalid_argument with a clear message.
  explicit Devices(DeviceOptions options);
  ~Devices();

  // The code's content for a name ("LAB_START_GAME_QR_CODE") or the text itself.
  static std::string ResolveCode(const std::string& nameOrText);

  // In front of the camera in use; std::invalid_argument for a text that
  // cannot be a QR code (too long, a NUL byte), with nothing changed.
  void ShowCode(engine::Runtime& rt, const std::string& nameOrText);
  void HideCode(engine::Runtime& rt);
  // With the AR phone on: the chosen place, its code set's start code,
  // first animals and end code on the place's posts or table.
  void StageWorld(engine::Runtime& rt);
  bool virtualCamera() const { return static_cast<bool>(_virtual); }
  const DeviceOptions& options() const { return _options; }

 private:
  DeviceOptions _options;
  std::shared_ptr<platform::camera::VirtualCameraFeed> _virtual;
  int _arCard = 0;
};

}  // namespace kelvorn::apps
