#include <gtest/gtest.h>

#include "rate_limiter.h"

namespace board {
namespace {

using std::chrono::seconds;

TEST(RateLimiter, BurstThenRate) {
  RateLimiter limiter(1.0 / 60, 3);  // one a minute, three at once
  auto t = RateLimiter::Clock::time_point{} + seconds(1000);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.take("k", t)) << i;
  EXPECT_FALSE(limiter.take("k", t));
  EXPECT_FALSE(limiter.has("k", t + seconds(59)));
  EXPECT_TRUE(limiter.take("k", t + seconds(60)));
  EXPECT_FALSE(limiter.take("k", t + seconds(61)));
  // Other names have buckets of their own.
  EXPECT_TRUE(limiter.take("other", t));
  // A long pause refills no more than the burst.
  auto later = t + seconds(100'000);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.take("k", later));
  EXPECT_FALSE(limiter.take("k", later));
}

TEST(RateLimiter, HasTakesNothing) {
  RateLimiter limiter(0.001, 1);
  auto t = RateLimiter::Clock::time_point{} + seconds(5);
  EXPECT_TRUE(limiter.has("a", t));
  EXPECT_TRUE(limiter.has("a", t));
  EXPECT_TRUE(limiter.take("a", t));
  EXPECT_FALSE(limiter.has("a", t));
}

TEST(RateLimiter, ManyNamesStayCorrect) {
  // Past the sweep size, emptied buckets must survive the sweep.
  RateLimiter limiter(0.0001, 1);
  auto t = RateLimiter::Clock::time_point{} + seconds(5);
  for (int i = 0; i < 150'000; ++i) ASSERT_TRUE(limiter.take("n" + std::to_string(i), t));
  EXPECT_FALSE(limiter.take("n7", t));
  EXPECT_FALSE(limiter.take("n149999", t));
}

}  // namespace
}  // namespace board
