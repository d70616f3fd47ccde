#pragma once
// Vibrating the phone once, a short buzz.
//
// A desktop has no motor, so the desktop and the headless simulator write
// the buzz to the log ("Vibrate: buzz"), where a player's script or a
// developer sees it. Tests count buzzes with a RecordingVibration.
//
// Game code reaches the motor through Vibrator(); the apps may choose
// another with SetVibrator, tests with ScopedVibrator. Main thread only.

#include <memory>

namespace platform::os {

class Vibration {
 public:
  virtual ~Vibration() = default;
  virtual void Vibrate() = 0;  // one short buzz
};

// The desktop's stand-in for the motor: the buzz goes to the log.
class LoggingVibration final : public Vibration {
 public:
  void Vibrate() override;
  int buzzes() const { return _buzzes; }

 private:
  int _buzzes = 0;
};

// Test double: counts buzzes, writes nothing.
class RecordingVibration final : public Vibration {
 public:
  void Vibrate() override { ++_buzzes; }
  int buzzes() const { return _buzzes; }

 private:
  int _buzzes = 0;
};

// The process-wide vibrator; the logging one until SetVibrator says otherwise.
Vibration& Vibrator();
void SetVibrator(std::shared_ptr<Vibration> vibration);  // nullptr: back to the logging one

class ScopedVibrator {
 public:
  explicit ScopedVibrator(std::shared_ptr<Vibration> vibration);
  ~ScopedVibrator();
  ScopedVibrator(const ScopedVibrator&) = delete;
  ScopedVibrator& operator=(const ScopedVibrator&) = delete;

 private:
  std::shared_ptr<Vibration> _previous;
};

}  // namespace platform::os
