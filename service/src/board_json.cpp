#include "board_json.h"

#include <nlohmann/json.hpp>

#include "achievements.h"

namespace board {

namespace {

using nlohmann::json;

json rows(const std::vector<BoardRow>& list, const char* valueKey, bool withTier) {
  json out = json::array();
  for (const BoardRow& r : list) {
    json row = {{"name", r.name}, {valueKey, r.value}};
    if (withTier) row["tierName"] = tierName(r.tier);
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace

std::string tierName(int tier) {
  static const char* kNames[] = {"Palisade",    "Motte",       "Stone Keep",  "Fortress",
                                 "Citadel 1/4", "Citadel 2/4", "Citadel 3/4", "Citadel"};
  return tier >= 0 && tier <= 7 ? kNames[tier] : "";
}

std::string boardJson(const Board& b) {
  json have = json::object();
  for (const auto& id : knownAchievements()) {
    auto it = b.have.find(id);
    if (it != b.have.end() && it->second > 0) have[id] = it->second;
  }
  json out = {
      {"players", b.players},
      {"fame", rows(b.fame, "fame", true)},
      {"wave", rows(b.wave, "wave", false)},
      {"week", {{"id", b.weekId}, {"rows", rows(b.week, "bosses", false)}}},
      {"ach", {{"rows", rows(b.ach, "n", false)}, {"have", have}}},
  };
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string errorJson(const std::string& text) {
  std::string cut = text.size() > 100 ? text.substr(0, 100) : text;
  return json{{"error", cut}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace board
