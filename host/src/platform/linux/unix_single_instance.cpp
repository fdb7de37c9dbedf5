// One instance per user. An exclusive flock on a lock file in the user's
// runtime folder decides, atomically, which start is the instance; it is held
// for the life of the process. Beside it a Unix socket carries the "show"
// request of later starts to the instance.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/result.h"
#include "platform/single_instance.h"

namespace cm {

namespace {

constexpr char kShow[] = "show";
// A later start may find the instance between taking the lock and binding
// its socket; it tries again for this long.
constexpr auto kHandoverPatience = std::chrono::seconds(3);

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Makes dir (a folder of this user that only the user may enter) or checks
// that it is one.
Status privateFolder(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(errnoText("cannot create " + dir));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return fail(errnoText("cannot look up " + dir));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return fail(dir + " is not a folder of this user");
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return fail(errnoText("cannot make " + dir + " private"));
  return {};
}

// $XDG_RUNTIME_DIR, or else the fallback inside the user's data folder, never
// a shared name under /tmp that another user could take first.
Result<std::string> runtimeDir(const std::string& fallbackDir) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg);
  if (Status made = privateFolder(fallbackDir); !made) return made.error();
  return fallbackDir;
}

int unixSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

bool sendShow(const sockaddr_un& address) {
  int fd = unixSocket();
  if (fd < 0) return false;
  bool sent = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    std::string line = std::string(kShow) + "\n";
    sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
  }
  ::close(fd);
  return sent;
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
  UnixInstanceLock(int lockFd, int socketFd, std::string socketPath)
      : lockFd_(lockFd), fd_(socketFd), path_(std::move(socketPath)) {}

  ~UnixInstanceLock() override {
    // Wakes the blocked accept(); the socket is removed while the lock still
    // makes this process its only owner.
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    ::unlink(path_.c_str());
    ::close(lockFd_);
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
  int lockFd_;
  int fd_;
  std::string path_;
  std::thread thread_;
};

// The instance: binds the socket afresh. Holding the lock, this process alone
// may remove a socket file left by an instance that died.
InstanceClaim serve(int lockFd, const sockaddr_un& address, const std::string& path) {
  int fd = unixSocket();
  if (fd < 0) return {Claim::Failed, nullptr, errnoText("cannot create a socket")};
  ::unlink(path.c_str());
  // Only this user may connect: the socket file is created 0600.
  mode_t old = ::umask(0077);
  int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::umask(old);
  if (bound != 0 || ::listen(fd, 64) != 0) {
    std::string error = errnoText("cannot listen on " + path);
    ::close(fd);
    return {Claim::Failed, nullptr, error};
  }
  return {Claim::Only, std::make_unique<UnixInstanceLock>(lockFd, fd, path), {}};
}

// A later start: the instance may still be binding its socket, so a refused
// connection is tried again for a while.
InstanceClaim handOver(const sockaddr_un& address) {
  auto until = std::chrono::steady_clock::now() + kHandoverPatience;
  while (!sendShow(address)) {
    if (std::chrono::steady_clock::now() >= until) {
      return {Claim::Failed, nullptr, std::string("the running instance does not answer on ") + address.sun_path};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {Claim::HandedOver, nullptr, {}};
}

}  // namespace

InstanceClaim claimInstance(const std::string& name, const std::string& fallbackDir) {
  auto dir = runtimeDir(fallbackDir);
  if (!dir) return {Claim::Failed, nullptr, dir.error().message};
  std::string path = dir.value() + "/" + name + ".sock";
  std::string lockPath = dir.value() + "/" + name + ".lock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return {Claim::Failed, nullptr, "socket path too long: " + path};
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) return {Claim::Failed, nullptr, errnoText("cannot open " + lockPath)};
  while (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(lockFd);
    if (err == EWOULDBLOCK) return handOver(address);
    errno = err;
    return {Claim::Failed, nullptr, errnoText("cannot lock " + lockPath)};
  }
  InstanceClaim claim = serve(lockFd, address, path);
  if (claim.claim != Claim::Only) ::close(lockFd);
  return claim;
}

}  // namespace cm
