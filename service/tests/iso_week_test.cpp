#include <gtest/gtest.h>

#include <chrono>

#include "iso_week.h"

namespace board {
namespace {

constexpr std::int64_t kDay = 86'400'000;
// Days since 1970-01-01 of a few dates.
constexpr std::int64_t days(int y, unsigned m, unsigned d) {
  return std::chrono::sys_days{std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d}}
      .time_since_epoch()
      .count();
}

TEST(IsoWeek, YearEdges) {
  struct Case {
    std::int64_t day;
    const char* week;
  } cases[] = {
      {days(2026, 12, 15), "2026-W51"}, {days(2021, 1, 3), "2020-W53"}, {days(2021, 1, 4), "2021-W01"},
      {days(2024, 12, 30), "2025-W01"}, {days(2027, 1, 1), "2026-W53"}, {days(2027, 1, 4), "2027-W01"},
      {days(1970, 1, 1), "1970-W01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isoWeekId(c.day * kDay), c.week);
    // The last millisecond of the day is still the same week.
    EXPECT_EQ(isoWeekId(c.day * kDay + kDay - 1), c.week);
  }
  // Sunday's last millisecond and Monday's first belong to different weeks.
  EXPECT_EQ(isoWeekId(days(2026, 12, 21) * kDay - 1), "2026-W51");
  EXPECT_EQ(isoWeekId(days(2026, 12, 21) * kDay), "2026-W52");
  EXPECT_EQ(previousWeekId(days(2027, 1, 4) * kDay), "2026-W53");
}

TEST(IsoWeek, Shape) {
  for (const char* good : {"2026-W01", "2026-W53"}) EXPECT_TRUE(isWeekId(good)) << good;
  for (const char* bad : {"2026-W00", "2026-W54", "2026-w01", "2026W01", "26-W01", "2026-W1", "", "2026-W011"}) {
    EXPECT_FALSE(isWeekId(bad)) << bad;
  }
}

}  // namespace
}  // namespace board
