#pragma once
// The achievement ids the game knows; generated from the castle rules.
#include <string>
#include <vector>

namespace board {

const std::vector<std::string>& knownAchievements();

}  // namespace board
