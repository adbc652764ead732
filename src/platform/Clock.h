// The millisecond tick count (unsigned 32-bit, wraps) and the local time of day. Both can be
// frozen by the headless backend, for tests.
#pragma once

#include <cstdint>

namespace kobu {

uint32_t TickCount();
int32_t LocalSecondOfMinute();  // the seconds field of the local time, 0..59

// Freezes both clocks; secondOfDay -1 lets them run in real time again.
void FreezeClock(uint32_t tick, int32_t secondOfDay);

}  // namespace kobu
