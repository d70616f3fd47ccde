// The phone's buzz on the desktop: a log line per buzz, and the scoped
// stand-in that tests use puts the previous vibrator back.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "platform/os/Vibration.h"

using namespace platform::os;

TEST(Vibration, TheDesktopWritesEachBuzzToTheLog) {
  engine::LogCapture log;
  SetVibrator(nullptr);
  Vibrator().Vibrate();
  Vibrator().Vibrate();
  EXPECT_EQ(log.Count("Vibrate: buzz"), 2);
}

TEST(Vibration, AScopedRecorderTakesTheBuzzesAndPutsThePreviousBack) {
  engine::LogCapture log;
  auto outer = std::make_shared<RecordingVibration>();
  ScopedVibrator a(outer);
  {
    auto inner = std::make_shared<RecordingVibration>();
    ScopedVibrator b(inner);
    Vibrator().Vibrate();
    EXPECT_EQ(inner->buzzes(), 1);
    EXPECT_EQ(outer->buzzes(), 0);
  }
  Vibrator().Vibrate();
  EXPECT_EQ(outer->buzzes(), 1);
  EXPECT_EQ(log.Count("Vibrate"), 0) << "a recorder writes nothing";
}
