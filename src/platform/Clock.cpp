// The tick count and the local time, each either read from the system or frozen at a value
// (the headless backend freezes them so that tests see fixed times).
#include "Clock.h"

#include <ctime>

#include "Error.h"

namespace kobu {

namespace {

// Plain values: no constructor runs when the library loads.
constinit bool frozen = false;
constinit uint32_t frozenTick = 0;
constinit int32_t frozenSecond = 0;

constexpr int32_t kSecondsPerDay = 24 * 60 * 60;

}  // namespace

uint32_t TickCount() {
  if (frozen) return frozenTick;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Milliseconds since an arbitrary start, kept to their low 32 bits: the count wraps.
  const uint64_t milliseconds =
      static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(milliseconds);
}

int32_t LocalSecondOfMinute() {
  if (frozen) return frozenSecond % 60;
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second counts as the minute's last
}

void FreezeClock(uint32_t tick, int32_t secondOfDay) {
  if (secondOfDay == -1) {
    frozen = false;
    return;
  }
  if (secondOfDay < 0 || secondOfDay >= kSecondsPerDay) throw PlatformError("no such second of the day");
  frozen = true;
  frozenTick = tick;
  frozenSecond = secondOfDay;
}

}  // namespace kobu
