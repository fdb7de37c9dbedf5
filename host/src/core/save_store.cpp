#include "core/save_store.h"

#include "core/json_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

namespace cm {

namespace {

constexpr std::int64_t kBackupAgeNs = 86400LL * 1000000000LL;

Error fileError(const char* op, const std::filesystem::path& path, int err) {
  return fail(std::string(op) + " " + path.string() + ": " + std::strerror(err));
}

// Closes the descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() { return std::exchange(fd, -1); }
};

Result<std::string> readWhole(const std::filesystem::path& path, int& openErr) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  openErr = file.fd < 0 ? errno : 0;
  if (file.fd < 0) return fileError("open", path, openErr);
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fileError("read", path, errno);
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

Status writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fileError("write", path, errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Writes the bytes to path (created or emptied, 0644); with Flush::ToDisk the
// data reaches the disk before this returns.
enum class Flush { No, ToDisk };

Status writeFile(const std::filesystem::path& path, std::string_view bytes, Flush flush) {
  Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (file.fd < 0) return fileError("open", path, errno);
  if (Status written = writeAll(file.fd, bytes, path); !written) return written;
  if (flush == Flush::ToDisk && ::fsync(file.fd) != 0) return fileError("fsync", path, errno);
  if (::close(file.release()) != 0) return fileError("close", path, errno);
  return {};
}

// Makes a finished rename inside the folder survive a power cut.
Status flushFolder(const std::filesystem::path& dir) {
  Fd folder{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (folder.fd < 0) return fileError("open", dir, errno);
  if (::fsync(folder.fd) != 0) return fileError("fsync", dir, errno);
  return {};
}

bool backupDue(const std::filesystem::path& backup) {
  struct stat info {};
  if (::stat(backup.c_str(), &info) != 0) return true;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::int64_t age = (static_cast<std::int64_t>(now.tv_sec) - info.st_mtim.tv_sec) * 1000000000LL +
                     (now.tv_nsec - info.st_mtim.tv_nsec);
  return age > kBackupAgeNs;
}

}  // namespace

Status validateSave(std::string_view text) {
  if (text.size() > kMaxSaveBytes || !isWellFormedJson(text)) return fail("invalid save");
  return {};
}

SaveStore::SaveStore(std::filesystem::path dir, Log& log) : dir_(std::move(dir)), log_(log) {}

SaveStore::~SaveStore() { waitIdle(); }

std::filesystem::path SaveStore::savePath() const { return dir_ / "save.json"; }

Result<std::string> SaveStore::load() const {
  int openErr = 0;
  Result<std::string> text = readWhole(savePath(), openErr);
  if (!text.ok() && openErr == ENOENT) return std::string();
  return text;
}

Status SaveStore::save(std::string text) {
  if (Status valid = validateSave(text); !valid) return valid;
  std::uint64_t seq;
  {
    std::lock_guard lock(tasksMu_);
    seq = ++nextSeq_;
    ++running_;
  }
  try {
    std::thread([this, seq, text = std::move(text)] {
      write(seq, text);
      std::lock_guard lock(tasksMu_);
      --running_;
      tasksDone_.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    std::lock_guard lock(tasksMu_);
    --running_;
    tasksDone_.notify_all();
    return fail(std::string("cannot start the save task: ") + e.what());
  }
  return {};
}

Result<std::string> SaveStore::setAside(std::string_view stamp) {
  std::lock_guard lock(saveMu_);
  std::filesystem::path path = savePath();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::string();
  std::string base = "save.rejected-" + std::string(stamp);
  std::string name = base + ".json";
  for (int n = 2; std::filesystem::exists(dir_ / name, ec); ++n) name = base + "-" + std::to_string(n) + ".json";
  std::filesystem::path target = dir_ / name;
  if (::rename(path.c_str(), target.c_str()) != 0) return fileError("rename", path, errno);
  if (Status flushed = flushFolder(dir_); !flushed) log_.line("save: " + flushed.error().message);
  return name;
}

void SaveStore::waitIdle() {
  std::unique_lock lock(tasksMu_);
  tasksDone_.wait(lock, [this] { return running_ == 0; });
}

void SaveStore::write(std::uint64_t seq, const std::string& text) {
  std::lock_guard lock(saveMu_);
  // Tasks may get the lock in any order; one that waited must not put an older
  // text over a newer one.
  if (seq < lastWritten_) return;
  std::filesystem::path path = savePath();
  backupIfDue(path);
  std::filesystem::path temp = path;
  temp += ".tmp";
  if (Status written = writeFile(temp, text, Flush::ToDisk); !written) {
    log_.line("save: " + written.error().message);
    return;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    log_.line("save: " + fileError("rename", temp, errno).message);
    return;
  }
  lastWritten_ = seq;
  if (Status flushed = flushFolder(dir_); !flushed) log_.line("save: " + flushed.error().message);
}

void SaveStore::backupIfDue(const std::filesystem::path& path) {
  std::filesystem::path backup = path;
  backup += ".bak";
  if (!backupDue(backup)) return;
  int openErr = 0;
  Result<std::string> current = readWhole(path, openErr);
  if (current.ok()) (void)writeFile(backup, current.value(), Flush::No);
}

}  // namespace cm
