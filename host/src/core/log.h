#pragma once
// The run's log file: one file per run, emptied at start, one line per message
// ("2026/12/15 05:58:39.123456 message"). Safe to use from any thread.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace cm {

class Log {
 public:
  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Opens (creates or empties, mode 0644) the file; on failure lines go to
  // stderr and false is returned.
  bool open(const std::filesystem::path& file);
  void line(std::string_view message);
  // Takes the start time that timing() measures from.
  void startTiming();
  // Writes "<name> +<ms> ms" with whole milliseconds since startTiming().
  void timing(std::string_view name);

 private:
  std::mutex mu_;
  std::FILE* file_ = nullptr;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The process-wide log of the running host.
Log& hostLog();

// One log line for the given moment, without the line end.
std::string formatLogLine(std::chrono::system_clock::time_point when, std::string_view message);

}  // namespace cm
