#pragma once
// Token buckets by name (a key's hash or an address): rate per second, burst size.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace board {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}

  // Takes one token; false when the bucket is empty.
  bool take(const std::string& name, Clock::time_point now);
  // True when a token is there, without taking it.
  bool has(const std::string& name, Clock::time_point now);

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  Bucket& refill(const std::string& name, Clock::time_point now);
  void sweep(Clock::time_point now);

  // Past this many buckets the full ones are dropped; a full bucket is the
  // same as no bucket, so only names seen lately are kept.
  static constexpr size_t kSweepAt = 100'000;

  double rate_, burst_;
  size_t sweepAt_ = kSweepAt;
  std::mutex mu_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace board
