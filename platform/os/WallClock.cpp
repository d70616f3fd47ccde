/*
 * Reads the time as milliseconds and as calendar dates, and holds the one shared pointer through
 * which the process finds its clock. Clock() hands out a bare reference to what that pointer owns,
 * while SetClock and ScopedClock replace it. FakeWallClock gets its dates from DateOfMs, as does
 * SystemWallClock when the local time conversion fails, then in UTC.
 */
#include "platform/os/WallClock.h"

#include <chrono>
#include <ctime>

namespace platform::os {
namespace {

// Never destroyed, so a clock read from a static destructor still works.
std::shared_ptr<WallClock>& CurrentClock() {
  static auto* current = new std::shared_ptr<WallClock>(std::make_shared<SystemWallClock>());
  return *current;
}

}  // namespace

CalendarDate DateOfMs(std::int64_t ms, int offsetMinutes) {
  using namespace std::chrono;
  // Shifting first lets plain UTC day arithmetic give the local date: 0 ms at offset -60 becomes
  // -3,600,000 ms, which floors to day -1, 1969-12-31.
  const sys_time<milliseconds> instant{milliseconds{ms} + minutes{offsetMinutes}};
  // floor, not a cast: an instant before midnight belongs to the previous day
  const year_month_day date{floor<days>(instant)};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

std::int64_t SystemWallClock::NowMs() const {
  using namespace std::chrono;
  return floor<milliseconds>(system_clock::now()).time_since_epoch().count();
}

CalendarDate SystemWallClock::LocalDate() const {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // localtime_r need not look at TZ again; tzset makes a changed zone count
  tzset();
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return DateOfMs(NowMs());
  // tm counts years from 1900 and months from 0, so 124, 2, 5 becomes 2024-03-05.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

FakeWallClock::FakeWallClock(std::int64_t nowMs, int utcOffsetMinutes)
    : _nowMs(nowMs), _utcOffsetMinutes(utcOffsetMinutes) {}

std::int64_t FakeWallClock::NowMs() const { return _nowMs.load(); }

CalendarDate FakeWallClock::LocalDate() const { return DateOfMs(_nowMs.load(), _utcOffsetMinutes.load()); }

void FakeWallClock::SetNowMs(std::int64_t nowMs) { _nowMs.store(nowMs); }

void FakeWallClock::AdvanceMs(std::int64_t ms) { _nowMs.fetch_add(ms); }

void FakeWallClock::SetUtcOffsetMinutes(int utcOffsetMinutes) { _utcOffsetMinutes.store(utcOffsetMinutes); }

WallClock& Clock() { return *CurrentClock(); }

void SetClock(std::shared_ptr<WallClock> clock) {
  // Null is replaced here, so Clock() can dereference the pointer unchecked.
  CurrentClock() = clock ? std::move(clock) : std::make_shared<SystemWallClock>();
}

// Copying the pointer before the swap keeps the old clock alive until the destructor reinstalls
// it.
ScopedClock::ScopedClock(std::shared_ptr<WallClock> clock) : _previous(CurrentClock()) {
  SetClock(std::move(clock));
}

ScopedClock::~ScopedClock() { SetClock(std::move(_previous)); }

}  // namespace platform::os
