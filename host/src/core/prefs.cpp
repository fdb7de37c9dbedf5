#include "core/prefs.h"

#include <nlohmann/json.hpp>

#include "core/json_check.h"

namespace cm {

namespace {

using nlohmann::json;

struct PrefsKey {
  const char* name;
  bool Prefs::*field;
};

constexpr PrefsKey kKeys[] = {
    {"hideFullscreen", &Prefs::hideFullscreen},
    {"autostart", &Prefs::autostart},
    {"paused", &Prefs::paused},
    {"clickThrough", &Prefs::clickThrough},
};

}  // namespace

Result<Prefs> decodePrefs(std::string_view text) {
  // The parser would stop at a NUL byte and ignore what follows.
  if (!isWellFormedJson(text)) return fail("prefs: malformed JSON");
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded()) return fail("prefs: malformed JSON");
  if (!value.is_object()) return fail(std::string("prefs: expected an object, got ") + value.type_name());
  Prefs prefs{false, false, false, false};
  for (const PrefsKey& key : kKeys) {
    auto found = value.find(key.name);
    if (found == value.end()) continue;
    if (!found->is_boolean()) {
      return fail(std::string("prefs: \"") + key.name + "\" must be a boolean, got " + found->type_name());
    }
    prefs.*key.field = found->get<bool>();
  }
  return prefs;
}

PrefsStore::PrefsStore(Counter& counter, Platform& platform) : counter_(counter), platform_(platform) {}

Status PrefsStore::set(std::string_view text) {
  Result<Prefs> decoded = decodePrefs(text);
  if (!decoded) return decoded.error();
  const Prefs& next = decoded.value();
  Prefs before;
  bool first = false;
  {
    std::lock_guard lock(mu_);
    before = p_;
    p_ = next;
    first = !pushed_;
    pushed_ = true;
  }
  counter_.setPaused(next.paused);
  // The first push of a run applies autostart both ways: an entry left from
  // an earlier run while the preference is off would keep starting the game.
  if (first || next.autostart != before.autostart) platform_.setAutostart(next.autostart);
  if (next.clickThrough != before.clickThrough && platform_.mode() == "overlay") {
    Platform& platform = platform_;
    platform.dispatch([&platform] { platform.setMode("overlay"); });
  }
  return {};
}

Prefs PrefsStore::current() const {
  std::lock_guard lock(mu_);
  return p_;
}

}  // namespace cm
