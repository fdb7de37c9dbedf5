#pragma once
// The board as the game reads it, and the service's other JSON answers.
#include <string>

#include "store.h"

namespace board {

// "Palisade" ... "Citadel" for tiers 0 to 7.
std::string tierName(int tier);
std::string boardJson(const Board& b);
// {"error": text}, the text cut to at most 100 characters.
std::string errorJson(const std::string& text);

}  // namespace board
