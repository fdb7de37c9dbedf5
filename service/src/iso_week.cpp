#include "iso_week.h"

#include <chrono>
#include <cstdio>

namespace board {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

std::string isoWeekId(std::int64_t ms) {
  using namespace std::chrono;
  sys_days day{days{floorDiv(ms, kDayMs)}};
  // The week belongs to the year of its Thursday.
  weekday wd{day};
  int fromMonday = static_cast<int>(wd.iso_encoding()) - 1;
  sys_days thursday = day - days{fromMonday} + days{3};
  year_month_day ymd{thursday};
  sys_days jan1 = sys_days{ymd.year() / January / 1};
  int week = static_cast<int>((thursday - jan1).count() / 7) + 1;
  char out[32];
  std::snprintf(out, sizeof out, "%d-W%02d", static_cast<int>(ymd.year()), week);
  return out;
}

std::string previousWeekId(std::int64_t ms) { return isoWeekId(ms - 7 * kDayMs); }

bool isWeekId(const std::string& id) {
  if (id.size() != 8 || id[4] != '-' || id[5] != 'W') return false;
  for (int i : {0, 1, 2, 3, 6, 7}) {
    if (id[i] < '0' || id[i] > '9') return false;
  }
  int week = (id[6] - '0') * 10 + (id[7] - '0');
  return week >= 1 && week <= 53;
}

}  // namespace board
