// One instance per user. An exclusive flock on a lock file in the user's
// runtime folder decides, atomically, which start is the instance; it is held
// for the life of the process. Beside it a Unix socket carries the "show"
// request of later starts to the instance, which answers "shown" once its UI
// thread has shown the window. An ending instance answers no more, so a later
// start keeps trying the lock and becomes the instance when the old one is gone.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/result.h"
#include "platform/single_instance.h"

namespace cm {

namespace {

constexpr char kShow[] = "show";
// The instance's answer when it has shown itself.
constexpr char kShown[] = "shown";
// How long a later start waits for that answer before it asks again.
constexpr timeval kAnswerWait{2, 0};
constexpr auto kRetryPause = std::chrono::milliseconds(50);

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

// Reads one short line, waiting at most as long as the socket's receive
// time-out allows.
std::string readLine(int fd) {
  std::string line;
  char buffer[32];
  while (line.size() < 64 && line.find('\n') == std::string::npos) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  auto end = line.find('\n');
  return end == std::string::npos ? line : line.substr(0, end);
}

bool sendLine(int fd, const std::string& text) {
  std::string line = text + "\n";
  return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
}

// Asks the instance to show itself; true once it answers that it has. No
// answer (nobody listens, the instance is ending, or it is too busy) is false.
bool askShow(const sockaddr_un& address) {
  int fd = unixSocket();
  if (fd < 0) return false;
  bool shown = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && sendLine(fd, kShow)) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &kAnswerWait, sizeof kAnswerWait);
    shown = readLine(fd) == kShown;
  }
  ::close(fd);
  return shown;
}

// Reads one short line from a peer that must be this same user.
std::string readRequest(int client) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) return {};
  timeval wait{1, 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  return readLine(client);
}

// A later start that asked to be shown, waiting for the answer; it hears
// nothing (and tries again) when the answer never comes.
class ShowPeer {
 public:
  explicit ShowPeer(int fd) : fd_(fd) {}
  ~ShowPeer() { ::close(fd_); }
  void answer(bool shown) {
    if (answered_.exchange(true)) return;
    if (shown) sendLine(fd_, kShown);
    ::shutdown(fd_, SHUT_RDWR);
  }

 private:
  int fd_;
  std::atomic<bool> answered_{false};
};

class UnixInstanceLock final : public InstanceLock {
 public:
  UnixInstanceLock(int lockFd, int socketFd, std::string socketPath)
      : lockFd_(lockFd), fd_(socketFd), path_(std::move(socketPath)) {}

  ~UnixInstanceLock() override {
    stopAnswering();
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
    ::close(lockFd_);
  }

  void listen(std::function<void(ShowAnswer)> onShow) override {
    thread_ = std::thread([fd = fd_, onShow = std::move(onShow)] {
      for (;;) {
        int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
          if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) continue;
          return;
        }
        if (readRequest(client) != kShow) {
          ::close(client);
          continue;
        }
        auto peer = std::make_shared<ShowPeer>(client);
        onShow([peer](bool shown) { peer->answer(shown); });
      }
    });
  }

  void stopAnswering() override {
    if (stopped_.exchange(true)) return;
    // Wakes the blocked accept() and turns away connections still waiting
    // in the backlog. The socket is removed while the lock still makes this
    // process its only owner.
    ::shutdown(fd_, SHUT_RDWR);
    ::unlink(path_.c_str());
  }

 private:
  int lockFd_;
  int fd_;
  std::string path_;
  std::thread thread_;
  std::atomic<bool> stopped_{false};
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

}  // namespace

InstanceClaim claimInstance(const std::string& name, const std::string& fallbackDir,
                            std::chrono::milliseconds patience) {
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
  // The instance may be starting (its socket not bound yet), busy, or ending
  // (it answers no more and lets go of the lock when it is gone): ask, then
  // try the lock again, until one of the two succeeds.
  auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
      InstanceClaim claim = serve(lockFd, address, path);
      if (claim.claim != Claim::Only) ::close(lockFd);
      return claim;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      std::string error = errnoText("cannot lock " + lockPath);
      ::close(lockFd);
      return {Claim::Failed, nullptr, error};
    }
    if (askShow(address)) {
      ::close(lockFd);
      return {Claim::HandedOver, nullptr, {}};
    }
    if (std::chrono::steady_clock::now() >= until) {
      ::close(lockFd);
      return {Claim::Failed, nullptr, "the running instance neither answers on " + path + " nor ends"};
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace cm
