#include "rate_limiter.h"

#include <algorithm>

namespace board {

RateLimiter::Bucket& RateLimiter::refill(const std::string& name, Clock::time_point now) {
  if (buckets_.size() >= sweepAt_) {
    sweep(now);
    // When most buckets are still in use, the next sweep waits for twice as
    // many, so that a flood of names costs no more than a constant per name.
    sweepAt_ = std::max(kSweepAt, 2 * buckets_.size());
  }
  auto [it, added] = buckets_.try_emplace(name, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!added) {
    double seconds = std::chrono::duration<double>(now - b.at).count();
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, seconds) * rate_);
    b.at = now;
  }
  return b;
}

void RateLimiter::sweep(Clock::time_point now) {
  std::erase_if(buckets_, [&](const auto& item) {
    double seconds = std::chrono::duration<double>(now - item.second.at).count();
    return item.second.tokens + seconds * rate_ >= burst_;
  });
}

bool RateLimiter::take(const std::string& name, Clock::time_point now) {
  std::lock_guard lock(mu_);
  Bucket& b = refill(name, now);
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

bool RateLimiter::has(const std::string& name, Clock::time_point now) {
  std::lock_guard lock(mu_);
  return refill(name, now).tokens >= 1;
}

}  // namespace board
