#include "report.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "achievements.h"
#include "iso_week.h"
#include "key_hash.h"
#include "names.h"

namespace board {

namespace {

using nlohmann::json;

constexpr std::int64_t kWeekMs = 7 * 86'400'000LL;
// 2020-01-01: no game was created before it.
constexpr std::int64_t kEarliestCreated = 1'577'836'800'000LL;

std::string rangeText(const char* field, std::int64_t lo, std::int64_t hi) {
  return std::string(field) + " must be an integer from " + std::to_string(lo) + " to " + std::to_string(hi);
}

// An integral JSON number within [lo, hi].
bool readInt(const json& obj, const char* field, std::int64_t lo, std::int64_t hi, std::int64_t& out,
             Outcome& error) {
  auto it = obj.find(field);
  bool ok = it != obj.end() && it->is_number();
  if (ok && it->is_number_float()) {
    double d = it->get<double>();
    ok = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15;
    if (ok) out = static_cast<std::int64_t>(d);
  } else if (ok && it->is_number_unsigned()) {
    auto u = it->get<std::uint64_t>();
    ok = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (ok) out = static_cast<std::int64_t>(u);
  } else if (ok) {
    out = it->get<std::int64_t>();
  }
  if (ok && out >= lo && out <= hi) return true;
  error = refuse(400, rangeText(field, lo, hi));
  return false;
}

bool readString(const json& obj, const char* field, std::string& out, Outcome& error) {
  auto it = obj.find(field);
  if (it != obj.end() && it->is_string()) {
    out = it->get<std::string>();
    return true;
  }
  error = refuse(400, std::string(field) + " must be a string");
  return false;
}

bool readAchievements(const json& obj, std::vector<std::string>& out, Outcome& error) {
  auto it = obj.find("ach");
  if (it == obj.end() || !it->is_array() || it->size() > 200) {
    error = refuse(400, "ach must be a list of at most 200 ids");
    return false;
  }
  const auto& known = knownAchievements();
  for (const json& id : *it) {
    if (!id.is_string() || id.get_ref<const std::string&>().size() > 40) {
      error = refuse(400, "ach must hold short texts");
      return false;
    }
    // Ids from other versions of the game are dropped, not counted.
    const auto& text = id.get_ref<const std::string&>();
    if (std::find(known.begin(), known.end(), text) != known.end()) out.push_back(text);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return true;
}

bool readVersion(const json& obj, std::string& out, Outcome& error) {
  if (!readString(obj, "version", out, error)) return false;
  bool digits = !out.empty() && out.size() <= 6 &&
                std::all_of(out.begin(), out.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) error = refuse(400, "version must be a number written as text");
  return digits;
}

Outcome readWeek(const json& obj, std::int64_t actions, Report& r) {
  auto it = obj.find("week");
  if (it == obj.end() || !it->is_object()) return refuse(400, "week must be an object");
  Outcome error;
  if (!readString(*it, "id", r.weekId, error)) return refuse(400, "week.id must be a string");
  if (!isWeekId(r.weekId)) return refuse(400, "week.id must look like 2026-W51");
  if (!readInt(*it, "actions", 0, kActionsPerSecond * kWeekMs / 1000, r.weekActions, error) ||
      !readInt(*it, "bosses", 0, 100'000, r.weekBosses, error)) {
    return refuse(400, "week." + error.error);
  }
  if (r.weekActions > actions) return refuse(422, "week.actions cannot exceed actions");
  return {};
}

// The body as one JSON value and nothing after it. The parser stops at a NUL
// byte as if the text ended there, so a body holding one is refused here.
json parseWhole(std::string_view body) {
  if (body.find('\0') != std::string_view::npos) return json();
  return json::parse(body.begin(), body.end(), nullptr, false);
}

}  // namespace

std::variant<Report, Outcome> parseReport(std::string_view body, std::int64_t nowMs) {
  json obj = parseWhole(body);
  if (!obj.is_object()) return refuse(400, "the body must be a JSON object");
  Report r;
  Outcome error;
  if (!readString(obj, "key", r.key, error)) return error;
  if (!isKey(r.key)) return refuse(400, "key must be 32 lower-case hex digits");
  if (!readString(obj, "name", r.name, error)) return error;
  auto name = cleanName(r.name);
  if (!name) return refuse(400, "name must be 3-16 characters without control characters");
  r.name = *name;
  std::int64_t tier = 0, relics = 0;
  if (!readInt(obj, "tier", 0, 7, tier, error) || !readInt(obj, "maxWave", 0, 1'000'000, r.maxWave, error) ||
      !readInt(obj, "fame", 0, 1'000'000, r.fame, error) ||
      !readInt(obj, "prestiges", 0, 100'000, r.prestiges, error) ||
      !readInt(obj, "relics", 0, 24, relics, error) ||
      !readInt(obj, "created", kEarliestCreated, nowMs + 86'400'000, r.created, error) ||
      !readInt(obj, "actions", 0, std::numeric_limits<std::int64_t>::max() / 2, r.actions, error)) {
    return error;
  }
  r.tier = static_cast<int>(tier);
  r.relics = static_cast<int>(relics);
  std::int64_t alive = std::max<std::int64_t>(0, nowMs - r.created) / 1000;
  if (r.actions > kActionsPerSecond * alive + kActionsSlack) return refuse(422, "actions grew faster than the game allows");
  if (Outcome week = readWeek(obj, r.actions, r); !week.ok()) return week;
  if (!readAchievements(obj, r.ach, error) || !readVersion(obj, r.version, error)) return error;
  return r;
}

std::variant<std::string, Outcome> parseDelete(std::string_view body) {
  json obj = parseWhole(body);
  if (!obj.is_object()) return refuse(400, "the body must be a JSON object");
  auto it = obj.find("key");
  if (it == obj.end() || !it->is_string() || !isKey(it->get_ref<const std::string&>())) {
    return refuse(400, "key must be 32 lower-case hex digits");
  }
  return it->get<std::string>();
}

}  // namespace board
