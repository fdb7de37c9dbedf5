#pragma once
// The achievement ids the game knows, generated from its achievement table
// into achievement_ids.inc.
#include <string>
#include <vector>

namespace board {

const std::vector<std::string>& knownAchievements();

}  // namespace board
