#pragma once
// A player's report, read and checked from the request body.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "outcome.h"

namespace board {

struct Report {
  std::string key;
  std::string name;
  int tier = 0;
  std::int64_t maxWave = 0;
  std::int64_t fame = 0;
  std::int64_t prestiges = 0;
  std::int64_t actions = 0;
  std::string weekId;
  std::int64_t weekActions = 0;
  std::int64_t weekBosses = 0;
  int relics = 0;
  std::vector<std::string> ach;  // known ids only, sorted, no repeats
  std::string version;
  std::int64_t created = 0;
};

// Most actions the rules let count per second, and the slack allowed on top
// of it for clocks and reports that arrive late.
constexpr std::int64_t kActionsPerSecond = 20;
constexpr std::int64_t kActionsSlack = 20 * 3600;

// The report, or the refusal (400 or 422 with a text) when the body is not a
// report the game can have made at nowMs.
std::variant<Report, Outcome> parseReport(std::string_view body, std::int64_t nowMs);

// The key of a delete body, or the refusal.
std::variant<std::string, Outcome> parseDelete(std::string_view body);

}  // namespace board
