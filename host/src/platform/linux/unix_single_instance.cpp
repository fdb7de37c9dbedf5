// One instance per user through a Unix socket in the user's runtime folder:
// the first start listens on it, later starts send "show" and end.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/result.h"
#include "platform/single_instance.h"

namespace cm {

namespace {

constexpr char kShow[] = "show";

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// $XDG_RUNTIME_DIR, or else a folder under /tmp that only this user can enter.
Result<std::string> runtimeDir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg);
  std::string dir = "/tmp/clackmoor-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(errnoText("cannot create " + dir));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return fail(errnoText("cannot look up " + dir));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
    return fail(dir + " is not a private folder of this user");
  }
  return dir;
}

int unixSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

enum class Handover { Sent, NobodyListens, Failed };

Handover sendShow(const sockaddr_un& address) {
  int fd = unixSocket();
  if (fd < 0) return Handover::Failed;
  Handover result = Handover::Failed;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    std::string line = std::string(kShow) + "\n";
    result = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())
                 ? Handover::Sent
                 : Handover::Failed;
  } else if (errno == ECONNREFUSED || errno == ENOENT) {
    result = Handover::NobodyListens;
  }
  ::close(fd);
  return result;
}

// Reads one short line from a peer that must be this same user.
std::string readRequest(int client) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) return {};
  timeval wait{1, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string line;
  char buffer[32];
  while (line.size() < 64 && line.find('\n') == std::string::npos) {
    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  auto end = line.find('\n');
  return end == std::string::npos ? line : line.substr(0, end);
}

class UnixInstanceLock final : public InstanceLock {
 public:
  UnixInstanceLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) inode_ = st.st_ino;
  }

  ~UnixInstanceLock() override {
    // Wakes the blocked accept(), then removes the socket unless a newer instance owns the name.
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && st.st_ino == inode_) ::unlink(path_.c_str());
  }

  void listen(std::function<void()> onShow) override {
    thread_ = std::thread([fd = fd_, onShow = std::move(onShow)] {
      for (;;) {
        int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
          if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) continue;
          return;
        }
        bool show = readRequest(client) == kShow;
        ::close(client);
        if (show) onShow();
      }
    });
  }

 private:
  int fd_;
  std::string path_;
  ino_t inode_ = 0;
  std::thread thread_;
};

}  // namespace

InstanceClaim claimInstance(const std::string& name) {
  auto dir = runtimeDir();
  if (!dir) return {Claim::Failed, nullptr, dir.error().message};
  std::string path = dir.value() + "/" + name + ".sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return {Claim::Failed, nullptr, "socket path too long: " + path};
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  int fd = unixSocket();
  if (fd < 0) return {Claim::Failed, nullptr, errnoText("cannot create a socket")};
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Only this user may connect: the socket file is created 0600.
    mode_t old = ::umask(0077);
    int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(old);
    if (bound == 0) {
      if (::listen(fd, 8) != 0) break;
      return {Claim::Only, std::make_unique<UnixInstanceLock>(fd, path), {}};
    }
    if (errno != EADDRINUSE) break;
    Handover handover = sendShow(address);
    if (handover == Handover::Sent) {
      ::close(fd);
      return {Claim::HandedOver, nullptr, {}};
    }
    // A socket left behind by an instance that died: remove it and try again.
    struct stat st {};
    if (handover != Handover::NobodyListens || ::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) break;
    ::unlink(path.c_str());
  }
  std::string error = errnoText("cannot claim " + path);
  ::close(fd);
  return {Claim::Failed, nullptr, error};
}

}  // namespace cm
