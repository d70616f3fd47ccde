#pragma once
// The wall clock: real time of day, for what must survive closing the app
// (the stored start and finish of a game) and for the calendar (this year's
// ranking). Frame timing uses the engine's clock, never this one.
//
// Game code reaches the clock through Clock(); tests swap in a FakeWallClock
// with SetClock or, better, a ScopedClock that puts the previous one back.
// Swap clocks only on the main thread, while no one holds the old reference.

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform::os {

// A day of the calendar; month and day count from 1.
struct CalendarDate {
  int year = 1970;
  int month = 1;
  int day = 1;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::int64_t NowMs() const = 0;      // whole milliseconds since 1970-01-01 00:00 UTC
  virtual CalendarDate LocalDate() const = 0;  // today in the device's time zone
};

// The system's real-time clock and time zone (TZ, else /etc/localtime).
class SystemWallClock final : public WallClock {
 public:
  std::int64_t NowMs() const override;
  CalendarDate LocalDate() const override;
};

// A clock that moves only when told; its time zone is a fixed offset from UTC.
class FakeWallClock final : public WallClock {
 public:
  explicit FakeWallClock(std::int64_t nowMs = 0, int utcOffsetMinutes = 0);

  std::int64_t NowMs() const override;
  CalendarDate LocalDate() const override;  // the date of NowMs() shifted by the offset

  void SetNowMs(std::int64_t nowMs);                // jump to an instant
  void AdvanceMs(std::int64_t ms);                  // move on (or back, if negative)
  void SetUtcOffsetMinutes(int utcOffsetMinutes);  // local time = UTC + offset

 private:
  std::atomic<std::int64_t> _nowMs;
  std::atomic<int> _utcOffsetMinutes;
};

// The date of an instant in UTC, shifted by offsetMinutes first.
CalendarDate DateOfMs(std::int64_t ms, int offsetMinutes = 0);

// The process-wide clock; the system clock until SetClock says otherwise.
WallClock& Clock();
// Makes clock the process-wide clock; nullptr restores the system clock.
void SetClock(std::shared_ptr<WallClock> clock);

// Installs a clock for one scope and restores the previous one after it.
class ScopedClock {
 public:
  explicit ScopedClock(std::shared_ptr<WallClock> clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  std::shared_ptr<WallClock> _previous;
};

}  // namespace platform::os
