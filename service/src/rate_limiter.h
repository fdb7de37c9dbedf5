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

  double rate_, burst_;
  std::mutex mu_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace board
