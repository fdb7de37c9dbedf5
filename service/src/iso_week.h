#pragma once
// The board's week: the ISO week of the service's clock, in UTC.
#include <cstdint>
#include <string>

namespace board {

// "2026-W51" for the ISO week holding the given time (milliseconds since 1970, UTC).
std::string isoWeekId(std::int64_t ms);
// The week id seven days earlier.
std::string previousWeekId(std::int64_t ms);
// True for texts shaped like "2026-W05" with a week from 01 to 53.
bool isWeekId(const std::string& id);

}  // namespace board
