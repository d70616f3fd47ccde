#pragma once
// The phone the simulated AR framework pretends to run on. Process-wide, set
// on the main thread by apps and tests, and read as it is needed: the frame
// counts when a check, install or start-up begins, the availability when a
// check ends, the camera settings for each camera image.

namespace platform::ar {

enum class DeviceAvailability {
  Supported,     // the check ends in Ready
  Unsupported,   // the check ends in Unsupported
  NeedsInstall,  // the check ends in NeedsInstall; running the session installs
};

struct SimulatedDevice {
  DeviceAvailability availability = DeviceAvailability::Supported;
  int checkFrames = 3;         // frames the availability check takes (at least 1)
  int installFrames = 20;      // frames an install takes
  bool installSucceeds = true; // false: the install ends back in NeedsInstall, and is not retried
  int initializeFrames = 5;    // frames from session start to tracking
  int cameraWidth = 1920;      // CPU image size: landscape, as phone cameras deliver
  int cameraHeight = 1080;
  float cameraFieldOfView = 40;       // vertical, degrees, of the CPU image
  float planeDetectionDistance = 0.25f;  // metres the device must move, the floor in view, before a plane is found
  bool anchorsFail = false;    // AddAnchor gives nothing (a device losing its map)
};

const SimulatedDevice& CurrentSimulatedDevice();
SimulatedDevice SetSimulatedDevice(const SimulatedDevice& device);  // returns the previous one

// Sets the device for one scope and puts the previous one back: for tests.
class ScopedSimulatedDevice {
 public:
  explicit ScopedSimulatedDevice(const SimulatedDevice& device) : _previous(SetSimulatedDevice(device)) {}
  ~ScopedSimulatedDevice() { SetSimulatedDevice(_previous); }
  ScopedSimulatedDevice(const ScopedSimulatedDevice&) = delete;
  ScopedSimulatedDevice& operator=(const ScopedSimulatedDevice&) = delete;

 private:
  SimulatedDevice _previous;
};

}  // namespace platform::ar
