#include <gtest/gtest.h>

#include "store.h"

namespace board {
namespace {

constexpr std::int64_t kNow = 1'800'000'000'000;

TEST(CheckAgainstPrior, FollowsOnOrRefuses) {
  Prior prior{.created = 1000, .actions = 10'000, .maxWave = 50, .fame = 4, .seenMs = kNow - 900'000};
  struct Case {
    const char* what;
    std::int64_t actions, maxWave, fame, created;
    int status;
  } cases[] = {
      {"same numbers again", 10'000, 50, 4, 1000, 200},
      {"grown within 20 a second", 10'000 + 20 * 900 + kActionsSlack, 51, 5, 1000, 200},
      {"actions went down", 9'999, 50, 4, 1000, 422},
      {"wave went down", 10'000, 49, 4, 1000, 422},
      {"fame went down", 10'000, 50, 3, 1000, 422},
      {"actions grew too fast", 10'000 + 20 * 900 + kActionsSlack + 1, 50, 4, 1000, 422},
      {"a new game may start lower", 0, 0, 0, 2000, 200},
  };
  for (const auto& c : cases) {
    Report r;
    r.actions = c.actions;
    r.maxWave = c.maxWave;
    r.fame = c.fame;
    r.created = c.created;
    Outcome out = checkAgainstPrior(prior, r, kNow);
    EXPECT_EQ(out.status, c.status) << c.what;
    EXPECT_EQ(out.error.empty(), c.status == 200) << c.what;
  }
}

TEST(CheckAgainstPrior, NewGamesADayAreCapped) {
  Report r;
  r.created = 2000;
  Prior prior{.created = 1000, .resets = kResetsPerDay, .resetDay = kNow / 86'400'000};
  EXPECT_EQ(checkAgainstPrior(prior, r, kNow).status, 429);
  prior.resetDay -= 1;  // yesterday's new games do not count today
  EXPECT_EQ(checkAgainstPrior(prior, r, kNow).status, 200);
}

}  // namespace
}  // namespace board
