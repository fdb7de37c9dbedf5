#include "core/page_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace cm {

namespace {

constexpr std::size_t kReadSize = 4096;
// What a closing connection still reads from a peer that keeps sending, so
// that the answer is not cut off by a reset; the rest is left unread.
constexpr std::size_t kDrainBytes = 256 * 1024;
constexpr auto kDrainTime = std::chrono::milliseconds(200);

const char* reasonOf(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

}  // namespace

PageConnection::~PageConnection() {
  // Closes gently: the peer gets the end of the answer before the socket goes.
  ::shutdown(fd_, SHUT_WR);
  auto until = Clock::now() + kDrainTime;
  char scratch[kReadSize];
  for (std::size_t drained = 0; drained < kDrainBytes && waitFor(POLLIN, until);) {
    ssize_t n = ::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT);
    if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR))) break;
    if (n > 0) drained += static_cast<std::size_t>(n);
  }
  ::close(fd_);
}

bool PageConnection::waitFor(short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd fds[2] = {{fd_, events, 0}, {stopFd_, POLLIN, 0}};
    int ready = ::poll(fds, 2, static_cast<int>(std::min<long long>(left, 60000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & POLLIN)) return false;
    if (fds[0].revents != 0) return true;
  }
}

bool PageConnection::awaitRequest(std::chrono::milliseconds idle) {
  return !buffer_.empty() || waitFor(POLLIN, Clock::now() + idle);
}

PageConnection::Head PageConnection::readHead(const HeadLimits& limits, Clock::time_point deadline) {
  for (;;) {
    switch (scanHead(buffer_, limits, headEnd_)) {
      case HeadScan::Complete: return Head::Complete;
      case HeadScan::LineTooLong: return Head::LineTooLong;
      case HeadScan::HeadTooLarge: return Head::HeadTooLarge;
      case HeadScan::Incomplete: break;
    }
    if (!waitFor(POLLIN, deadline)) return Clock::now() >= deadline ? Head::TimedOut : Head::Closed;
    std::size_t old = buffer_.size();
    buffer_.resize(old + kReadSize);
    ssize_t n = ::recv(fd_, buffer_.data() + old, kReadSize, MSG_DONTWAIT);
    buffer_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n == 0) return Head::Closed;
    if (n < 0 && errno != EAGAIN && errno != EINTR) return Head::Closed;
  }
}

void PageConnection::consumeHead() {
  buffer_.erase(0, headEnd_);
  headEnd_ = 0;
}

long PageConnection::send(const char* data, std::size_t size, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < size) {
    if (!waitFor(POLLOUT, deadline)) return -1;
    ssize_t n = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) return -1;
    sent += static_cast<std::size_t>(n);
  }
  return static_cast<long>(sent);
}

void PageConnection::sendStatus(int status, Clock::time_point deadline) {
  std::string body = "error " + std::to_string(status) + "\n";
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) +
                       "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                       std::to_string(body.size()) +
                       "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n" +
                       body;
  (void)send(answer.data(), answer.size(), deadline);
}

}  // namespace cm
