#include "core/save_store.h"

#include "core/json_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

// The whole file, or an error. openErr is the errno of a failed open (else 0);
// a file of more than limit bytes is refused without reading it, and so is
// anything but a regular file: a FIFO or a device would block or never end.
Result<std::string> readWhole(const std::filesystem::path& path, int& openErr,
                              std::size_t limit = SIZE_MAX) {
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  openErr = file.fd < 0 ? errno : 0;
  if (file.fd < 0) return fileError("open", path, openErr);
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return fileError("stat", path, errno);
  if (!S_ISREG(info.st_mode)) return fail(path.filename().string() + " is not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > limit) {
    return fail(path.filename().string() + " is larger than " + std::to_string(limit) + " bytes (" +
                std::to_string(info.st_size) + ")");
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fileError("read", path, errno);
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > limit) return fail(path.filename().string() + " is larger than " + std::to_string(limit) + " bytes");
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

// Writes the bytes to path (created or emptied, readable by the user only)
// and flushes them to the disk.
Status writeFile(const std::filesystem::path& path, std::string_view bytes) {
  Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600)};
  if (file.fd < 0) return fileError("open", path, errno);
  // A file left by an older version keeps its mode when it is reused.
  if (::fchmod(file.fd, 0600) != 0) return fileError("chmod", path, errno);
  if (Status written = writeAll(file.fd, bytes, path); !written) return written;
  if (::fsync(file.fd) != 0) return fileError("fsync", path, errno);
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

// Replaces path with the bytes: a temporary file beside it, flushed, then
// renamed over it, so path always holds either its old or its new bytes.
Status replaceFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  Status written = writeFile(temp, bytes);
  if (written && ::rename(temp.c_str(), path.c_str()) != 0) written = fileError("rename", temp, errno);
  if (!written) {
    // A partial temporary file only takes the room the next try needs.
    ::unlink(temp.c_str());
    return written;
  }
  return flushFolder(path.parent_path());
}

// Where a save goes: save.json itself, or the file it links to, so that a
// save kept elsewhere through a link stays there. A link to nowhere is
// replaced by the save, and the log says so.
std::filesystem::path writeTarget(const std::filesystem::path& path, Log& log) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
  std::filesystem::path target = std::filesystem::canonical(path, ec);
  if (!ec) return target;
  log.line("save: " + path.filename().string() + " is a symbolic link to nowhere; it is replaced by the save");
  return path;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The save text as the page can use it: without a byte-order mark, and with
// every number beyond the range of a double (which the page would read as
// Infinity and write back as null) read as 0. Each mend gets a log line. A
// save nested deeper than the page can write back is refused.
Result<std::string> mendForPage(std::string text, Log& log) {
  if (text.starts_with(kByteOrderMark)) {
    text.erase(0, kByteOrderMark.size());
    log.line("load: save.json starts with a byte-order mark; read without it");
  }
  JsonScan scan = scanJson(text);
  if (!scan.wellFormed) return text;  // the page names it "not JSON" and sets it aside
  if (scan.depth > kMaxSaveDepth) return fail("save.json is nested deeper than " + std::to_string(kMaxSaveDepth) + " levels");
  if (scan.hugeNumbers.empty()) return text;
  std::string mended;
  mended.reserve(text.size());
  std::size_t at = 0;
  for (const JsonSpan& number : scan.hugeNumbers) {
    mended.append(text, at, number.at - at).append("0");
    at = number.at + number.length;
  }
  mended.append(text, at);
  std::string first = text.substr(scan.hugeNumbers.front().at, std::min<std::size_t>(scan.hugeNumbers.front().length, 40));
  log.line("load: " + std::to_string(scan.hugeNumbers.size()) + " number(s) in save.json out of range (first " + first +
           "), read as 0");
  return mended;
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
  if (!saveRefusal(text).empty()) return fail("invalid save");
  return {};
}

std::string saveRefusal(std::string_view text) {
  if (text.size() > kMaxSaveBytes) {
    return "the save is larger than the limit of " + std::to_string(kMaxSaveBytes) + " bytes (" +
           std::to_string(text.size()) + ")";
  }
  JsonScan scan = scanJson(text);
  if (!scan.wellFormed) return "the save is not well-formed JSON";
  // Such a save could not be loaded again.
  if (scan.depth > kMaxSaveDepth) return "the save is nested deeper than " + std::to_string(kMaxSaveDepth) + " levels";
  return "";
}

std::string saveStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

SaveStore::SaveStore(std::filesystem::path dir, Log& log) : dir_(std::move(dir)), log_(log) {}

SaveStore::~SaveStore() { waitIdle(); }

std::filesystem::path SaveStore::savePath() const { return dir_ / "save.json"; }

void SaveStore::onHealthChange(SaveHealthFn fn) {
  std::lock_guard lock(healthMu_);
  onHealth_ = std::move(fn);
}

Result<std::string> SaveStore::load() {
  int openErr = 0;
  Result<std::string> text = readWhole(savePath(), openErr, kMaxSaveBytes);
  if (!text.ok() && openErr == ENOENT) return std::string();
  if (text.ok() && !isValidUtf8(text.value())) text = fail("save.json is not UTF-8 text");
  if (text.ok()) text = mendForPage(std::move(text.value()), log_);
  if (!text.ok()) {
    std::lock_guard lock(saveMu_);
    keepOnDisk_ = true;
  }
  return text;
}

Status SaveStore::save(std::string text) {
  std::uint64_t seq;
  std::string refusal = saveRefusal(text);
  {
    std::lock_guard lock(tasksMu_);
    seq = ++nextSeq_;
    if (refusal.empty()) ++running_;
  }
  if (!refusal.empty()) {
    log_.line("save: refused, " + refusal);
    report(seq, false, refusal);
    return fail("invalid save");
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
  return setAsideLocked(stamp);
}

Result<std::string> SaveStore::setAsideLocked(std::string_view stamp) {
  std::filesystem::path path = savePath();
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    keepOnDisk_ = false;
    return std::string();
  }
  std::string base = "save.rejected-" + std::string(stamp);
  std::string name = base + ".json";
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(dir_ / name, ec)); ++n) {
    name = base + "-" + std::to_string(n) + ".json";
  }
  std::filesystem::path target = dir_ / name;
  if (::rename(path.c_str(), target.c_str()) != 0) return fileError("rename", path, errno);
  keepOnDisk_ = false;
  if (Status flushed = flushFolder(dir_); !flushed) log_.line("save: " + flushed.error().message);
  return name;
}

void SaveStore::waitIdle() {
  std::unique_lock lock(tasksMu_);
  tasksDone_.wait(lock, [this] { return running_ == 0; });
}

void SaveStore::write(std::uint64_t seq, const std::string& text) {
  std::unique_lock lock(saveMu_);
  // Tasks may get the lock in any order; one that waited must not put an older
  // text over a newer one.
  if (seq < lastWritten_) return;
  Status written = writeLocked(text);
  if (written) lastWritten_ = seq;
  lock.unlock();
  if (!written) log_.line("save: " + written.error().message);
  report(seq, written.ok(), written ? std::string() : written.error().message);
}

Status SaveStore::writeLocked(const std::string& text) {
  if (keepOnDisk_) {
    // The page never set the unusable save aside: do it now, or write nothing.
    Result<std::string> kept = setAsideLocked(saveStamp());
    if (!kept) return kept.error();
    if (!kept.value().empty()) log_.line("save set aside as " + kept.value() + " (it could not be loaded)");
  }
  std::filesystem::path path = savePath();
  backupIfDue(path);
  return replaceFile(writeTarget(path, log_), text);
}

void SaveStore::backupIfDue(const std::filesystem::path& path) {
  std::filesystem::path backup = path;
  backup += ".bak";
  if (!backupDue(backup)) return;
  int openErr = 0;
  Result<std::string> current = readWhole(path, openErr);
  if (!current.ok()) return;
  // A backup that cannot be written leaves the previous one as it was.
  if (Status kept = replaceFile(backup, current.value()); !kept) log_.line("save: backup: " + kept.error().message);
}

void SaveStore::report(std::uint64_t seq, bool ok, const std::string& reason) {
  SaveHealthFn notify;
  {
    std::lock_guard lock(healthMu_);
    // An older outcome that arrives late says nothing about saving now.
    if (seq < reportedSeq_) return;
    reportedSeq_ = seq;
    if (ok == healthy_) return;
    healthy_ = ok;
    notify = onHealth_;
  }
  if (notify) notify(ok, reason);
}

}  // namespace cm
