#include "core/build_info.h"

#include <cstdio>
#include <ctime>

#ifndef CM_VERSION
#define CM_VERSION "0.0.0.0000-local"
#endif
#ifndef CM_TEST_DATE
#define CM_TEST_DATE ""
#endif

namespace cm {

std::string_view version() { return CM_VERSION; }

std::string_view testDate() { return CM_TEST_DATE; }

BuildKind buildKind() { return testDate().empty() ? BuildKind::Normal : BuildKind::Test; }

std::string title() {
  if (buildKind() == BuildKind::Normal) return "Clackmoor";
  return "Clackmoor · test " + std::string(testDate().substr(0, 10));
}

std::string buildSuffixed(std::string_view name) {
  std::string text(name);
  if (buildKind() == BuildKind::Test) text += "-Test";
  return text;
}

Result<std::int64_t> testOffsetMs(std::string_view localDateTime,
                                  std::chrono::system_clock::time_point now) {
  std::string text(localDateTime);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &year, &month, &day, &hour, &minute, &used) != 5 ||
      used != static_cast<int>(text.size()) || month < 1 || month > 12 || day < 1 || day > 31 ||
      hour > 23 || minute > 59 || hour < 0 || minute < 0) {
    return fail("cannot read \"" + text + "\" as year-month-dayThour:minute");
  }
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  std::time_t when = std::mktime(&local);
  if (when == static_cast<std::time_t>(-1) || local.tm_mday != day) {
    return fail("no such local time: \"" + text + "\"");
  }
  auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  return static_cast<std::int64_t>(when) * 1000 - nowMs;
}

}  // namespace cm
