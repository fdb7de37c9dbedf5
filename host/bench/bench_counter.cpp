// Counter core throughput: raw mouse and key records per second, and what an
// 8000 Hz mouse costs the input thread (counter work only, not the cursor read).
#include <chrono>
#include <cstdio>

#include "core/counter.h"

using namespace cm;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  Counter counter;
  counter.setCallbacks({[](std::uint8_t) {}, [](std::int32_t, std::int32_t) { return false; },
                        [](std::uint8_t) { return false; }});

  constexpr int kMoves = 20'000'000;
  auto start = Clock::now();
  for (int i = 0; i < kMoves; ++i) {
    counter.mouse({Source::Device, static_cast<std::uint16_t>(i % 1000 == 0 ? kLeftDown : 0),
                   Point{(i * 7) % 1920, (i * 3) % 1080}});
  }
  double moveSeconds = secondsSince(start);
  Counts moved = counter.take(96);

  constexpr int kKeys = 20'000'000;
  start = Clock::now();
  for (int i = 0; i < kKeys; ++i) {
    std::uint16_t vk = static_cast<std::uint16_t>(0x41 + (i / 2) % 26);
    counter.keyboard({Source::Device, vk, static_cast<std::uint16_t>(i % 2 ? kKeyBreak : 0), vk});
  }
  double keySeconds = secondsSince(start);
  Counts keyed = counter.take(96);

  double moveRate = kMoves / moveSeconds;
  double keyRate = kKeys / keySeconds;
  std::printf("counter: %.1f M mouse records/s (%.1f ns each; %lld clicks, %.0f m)\n", moveRate / 1e6,
              1e9 / moveRate, static_cast<long long>(moved.clicks), moved.metres);
  std::printf("counter: %.1f M key records/s (%.1f ns each; %lld presses)\n", keyRate / 1e6, 1e9 / keyRate,
              static_cast<long long>(keyed.keys));
  std::printf("counter: 8000 mouse records per second cost %.4f %% of a core (goal well under 1 %%)\n",
              8000.0 / moveRate * 100);
  return 0;
}
