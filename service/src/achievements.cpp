#include "achievements.h"

namespace board {

const std::vector<std::string>& knownAchievements() {
  static const std::vector<std::string> ids = {
#include "achievement_ids.inc"
  };
  return ids;
}

}  // namespace board
