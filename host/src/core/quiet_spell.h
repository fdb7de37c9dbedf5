#pragma once
// When the page needs waking. The page pulls every 250 ms while counts arrive
// and once a second after a quiet spell; the host wakes it at once, through
// the web view, with the first count after such a spell and with a mode
// change during one, so nothing waits for the slower pull.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>

namespace cm {

using SteadyClock = std::chrono::steady_clock;

// The page's own quiet spell. The host measures it from a count's arrival,
// which never comes later than the pull that hands the count to the page:
// whenever the page has slowed down, the host has seen the spell too.
inline constexpr std::chrono::seconds kQuietSpell{60};

class QuietSpell {
 public:
  explicit QuietSpell(SteadyClock::duration spell = kQuietSpell) : spell_(spell) {}

  // Any thread: a count arrived at t. True for the first count of all and
  // for the first after a whole spell without counts.
  bool count(SteadyClock::time_point t);
  // Any thread: whether no count arrived for a whole spell up to t.
  bool quiet(SteadyClock::time_point t) const;

 private:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min();
  bool spellSince(std::int64_t last, SteadyClock::time_point t) const;

  SteadyClock::duration spell_;
  std::atomic<std::int64_t> last_{kNever};  // the last count's arrival, in clock ticks
};

}  // namespace cm
