#pragma once
// Settings fixed when the program is built: the version text and the test-build date.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace cm {

enum class BuildKind { Normal, Test };

std::string_view version();
// Empty in normal builds; "2026-12-24T09:00" style local date and time in a test build.
std::string_view testDate();
BuildKind buildKind();
// "Clackmoor", or "Clackmoor · test 2026-12-24" in a test build.
std::string title();
// Name with "-Test" appended in a test build (data folder, socket name).
std::string buildSuffixed(std::string_view name);

// Milliseconds from now to the local time written as year-month-dayThour:minute.
Result<std::int64_t> testOffsetMs(std::string_view localDateTime,
                                  std::chrono::system_clock::time_point now);

}  // namespace cm
