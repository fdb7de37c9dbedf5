#include "core/quiet_spell.h"

namespace cm {

bool QuietSpell::spellSince(std::int64_t last, SteadyClock::time_point t) const {
  return last == kNever || t.time_since_epoch().count() - last >= spell_.count();
}

bool QuietSpell::count(SteadyClock::time_point t) {
  return spellSince(last_.exchange(t.time_since_epoch().count(), std::memory_order_relaxed), t);
}

bool QuietSpell::quiet(SteadyClock::time_point t) const {
  return spellSince(last_.load(std::memory_order_relaxed), t);
}

}  // namespace cm
