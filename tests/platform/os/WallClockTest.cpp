/*
 * Checks a settable clock, the real system clock, and the process-wide slot that hands out one of
 * them. The fake gets fixed instants and UTC offsets whose dates are known, while the real clock
 * is held between two std::chrono readings taken around it. The TZ variable and the installed
 * clock outlive a statement, so the fixture restores the first and the last test ends with the
 * system clock back in place.
 */
#include "platform/os/WallClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace platform::os {
namespace {

std::int64_t ChronoNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TEST(FakeWallClock, MovesOnlyWhenSetOrAdvanced) {
  FakeWallClock clock(1'000);
  EXPECT_EQ(clock.NowMs(), 1'000);
  EXPECT_EQ(clock.NowMs(), 1'000);
  clock.AdvanceMs(600'000);  // ten minutes with the app closed
  EXPECT_EQ(clock.NowMs(), 601'000);
  clock.AdvanceMs(-2'000);  // the user sets the clock back
  EXPECT_EQ(clock.NowMs(), 599'000);
  clock.SetNowMs(1'735'687'800'000);
  EXPECT_EQ(clock.NowMs(), 1'735'687'800'000);
  EXPECT_EQ(FakeWallClock().NowMs(), 0);
}

TEST(FakeWallClock, LocalDateIsTheDateOfNowInItsTimeZone) {
  struct Case {
    const char* what;
    std::int64_t ms;
    int offsetMinutes;
    CalendarDate date;
  };
  // The -1 row needs a division that rounds down: -1 / 86'400'000 truncates to day 0, which would
  // give 1 January 1970. In the last row 03:00 minus 300 minutes is 22:00 of the day before, so
  // year, month and day all change.
  const std::vector<Case> cases = {
      {"the epoch", 0, 0, {1970, 1, 1}},
      {"one millisecond before the epoch", -1, 0, {1969, 12, 31}},
      {"last millisecond of a leap day", 1'709'251'199'999, 0, {2024, 2, 29}},
      {"first millisecond after it", 1'709'251'200'000, 0, {2024, 3, 1}},
      {"23:30 UTC on new year's eve, an hour east", 1'735'687'800'000, 60, {2025, 1, 1}},
      {"23:30 UTC on new year's eve, in UTC", 1'735'687'800'000, 0, {2024, 12, 31}},
      {"03:00 UTC on new year's day, five hours west", 1'735'700'400'000, -300, {2024, 12, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FakeWallClock clock(c.ms, c.offsetMinutes);
    const CalendarDate date = clock.LocalDate();
    EXPECT_EQ(date.year, c.date.year);
    EXPECT_EQ(date.month, c.date.month);
    EXPECT_EQ(date.day, c.date.day);
  }

  FakeWallClock clock(1'709'251'199'999);
  clock.AdvanceMs(1);
  EXPECT_EQ(clock.LocalDate(), (CalendarDate{2024, 3, 1}));
  // The instant is now exactly midnight UTC, so one minute west is 23:59 on the leap day.
  clock.SetUtcOffsetMinutes(-1);
  EXPECT_EQ(clock.LocalDate(), (CalendarDate{2024, 2, 29}));
}

TEST(SystemWallClock, NowIsTheSystemClockInMilliseconds) {
  const SystemWallClock clock;
  const std::int64_t before = ChronoNowMs();
  const std::int64_t now = clock.NowMs();
  const std::int64_t after = ChronoNowMs();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
  EXPECT_GT(now, 1'700'000'000'000);  // milliseconds, not seconds: after November 2023
}

// Sets TZ for one test and puts the caller's zone back.
class TimeZone : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is copied because a later setenv may overwrite what getenv points to. No value
    // means TZ was unset, which is not the same as an empty TZ.
    if (const char* tz = std::getenv("TZ")) _saved = tz;
  }
  void TearDown() override {
    if (_saved) setenv("TZ", _saved->c_str(), 1);
    else unsetenv("TZ");
    // The C library keeps the zone it last read, so it has to read TZ again once the variable is
    // back.
    tzset();
  }
  static void Use(const char* tz) { setenv("TZ", tz, 1); }

 private:
  std::optional<std::string> _saved;
};

TEST_F(TimeZone, SystemLocalDateFollowsTheZone) {
  struct Case {
    const char* tz;
    int offsetMinutes;
  };
  // POSIX zones count west positive: "KLV-14" is UTC+14, "KLW+12" is UTC-12;
  // together they put the local date on two different days, whatever the hour.
  for (const Case& c : {Case{"UTC0", 0}, Case{"KLV-14", 14 * 60}, Case{"KLW+12", -12 * 60}}) {
    SCOPED_TRACE(c.tz);
    Use(c.tz);
    // Midnight in the zone may pass between the readings, so the date may match either the one
    // before or the one after.
    const CalendarDate before = DateOfMs(ChronoNowMs(), c.offsetMinutes);
    const CalendarDate date = SystemWallClock().LocalDate();
    const CalendarDate after = DateOfMs(ChronoNowMs(), c.offsetMinutes);
    EXPECT_TRUE(date == before || date == after)
        << date.year << "-" << date.month << "-" << date.day << " vs " << before.year << "-" << before.month << "-"
        << before.day;
  }
}

TEST(ProcessClock, IsTheSystemClockUntilReplacedAndScopedClocksRestoreIt) {
  EXPECT_NE(dynamic_cast<SystemWallClock*>(&Clock()), nullptr);
  {
    auto fake = std::make_shared<FakeWallClock>(42);
    ScopedClock scoped(fake);
    EXPECT_EQ(&Clock(), fake.get());
    EXPECT_EQ(Clock().NowMs(), 42);
    fake->AdvanceMs(8);
    EXPECT_EQ(Clock().NowMs(), 50);
    {
      // The end of this scope must bring back the outer fake, not the system clock: scoped clocks
      // nest.
      ScopedClock inner(std::make_shared<FakeWallClock>(7));
      EXPECT_EQ(Clock().NowMs(), 7);
    }
    EXPECT_EQ(&Clock(), fake.get());
  }
  EXPECT_NE(dynamic_cast<SystemWallClock*>(&Clock()), nullptr);

  // SetClock has no scope to undo it; the null below is what puts the system clock back.
  SetClock(std::make_shared<FakeWallClock>(5));
  EXPECT_EQ(Clock().NowMs(), 5);
  SetClock(nullptr);
  EXPECT_NE(dynamic_cast<SystemWallClock*>(&Clock()), nullptr);
}

}  // namespace
}  // namespace platform::os
