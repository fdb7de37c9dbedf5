#include "core/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace cm {

std::string formatLogLine(std::chrono::system_clock::time_point when, std::string_view message) {
  using namespace std::chrono;
  auto micros = duration_cast<microseconds>(when.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
  long fraction = static_cast<long>(micros % 1000000);
  if (fraction < 0) {
    fraction += 1000000;
    seconds -= 1;
  }
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d.%06ld ", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, fraction);
  std::string line = stamp;
  line += message;
  return line;
}

Log::~Log() {
  if (file_) std::fclose(file_);
}

bool Log::open(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  std::FILE* opened = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (fd >= 0 && !opened) ::close(fd);
  std::lock_guard lock(mu_);
  if (file_) std::fclose(file_);
  file_ = opened;
  return opened != nullptr;
}

void Log::line(std::string_view message) {
  std::string text = formatLogLine(std::chrono::system_clock::now(), message);
  text += '\n';
  std::lock_guard lock(mu_);
  std::FILE* out = file_ ? file_ : stderr;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

void Log::startTiming() {
  std::lock_guard lock(mu_);
  start_ = std::chrono::steady_clock::now();
}

void Log::timing(std::string_view name) {
  std::chrono::steady_clock::time_point start;
  {
    std::lock_guard lock(mu_);
    start = start_;
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  line(std::string(name) + " +" + std::to_string(ms.count()) + " ms");
}

Log& hostLog() {
  static Log log;
  return log;
}

}  // namespace cm
