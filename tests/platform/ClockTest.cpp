// The tick count and the local time: frozen by KobuHeadless_SetClock, real again after it.
#include <gtest/gtest.h>

#include <ctime>

#include "kobuvideo/headless.h"
#include "platform/Clock.h"

namespace kobu {
namespace {

class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override { KobuHeadless_SetClock(0, -1); }
};

// The system's monotonic milliseconds, kept to 32 bits as the tick count is.
uint32_t SystemTick() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

int32_t SystemSecond() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_sec > 59 ? 59 : local.tm_sec;
}

TEST_F(ClockTest, FrozenClockShowsTheGivenTickAndSecond) {
  struct Case {
    uint32_t Tick;
    int32_t SecondOfDay;
    int32_t Second;
  };
  const Case cases[] = {
      {0, 0, 0}, {1000, 59, 59}, {1000, 60, 0}, {0xFFFFFFFFu, 3725, 5}, {123456, 86399, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.SecondOfDay);
    ASSERT_EQ(KobuHeadless_SetClock(c.Tick, c.SecondOfDay), 0);
    EXPECT_EQ(TickCount(), c.Tick);
    EXPECT_EQ(TickCount(), c.Tick);  // frozen: it does not move on its own
    EXPECT_EQ(LocalSecondOfMinute(), c.Second);
  }
}

TEST_F(ClockTest, ReleasedClockFollowsTheSystemAgain) {
  ASSERT_EQ(KobuHeadless_SetClock(7, 7), 0);
  ASSERT_EQ(KobuHeadless_SetClock(7, -1), 0);
  const uint32_t before = SystemTick();
  const int32_t secondBefore = SystemSecond();
  const uint32_t tick = TickCount();
  const int32_t second = LocalSecondOfMinute();
  const uint32_t after = SystemTick();
  const int32_t secondAfter = SystemSecond();
  // Unsigned differences: right across a wrap of the count too.
  EXPECT_LE(tick - before, after - before);
  EXPECT_TRUE(second == secondBefore || second == secondAfter) << second;
}

TEST_F(ClockTest, RefusesSecondsThatNoDayHasAndKeepsTheFrozenTime) {
  ASSERT_EQ(KobuHeadless_SetClock(500, 30), 0);
  for (int32_t bad : {-2, 86400, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(KobuHeadless_SetClock(900, bad), static_cast<int32_t>(errFailed)) << bad;
  }
  EXPECT_EQ(TickCount(), 500u);
  EXPECT_EQ(LocalSecondOfMinute(), 30);
}

}  // namespace
}  // namespace kobu
