#pragma once
// One connection of the page server: its socket, the bytes of the request head
// read ahead, and deadlines on every wait. Every wait also ends when the
// server's stop descriptor becomes readable, so the server can end at once.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/http_head.h"

namespace cm {

class PageConnection {
 public:
  using Clock = std::chrono::steady_clock;

  PageConnection(int fd, int stopFd) : fd_(fd), stopFd_(stopFd) {}
  ~PageConnection();
  PageConnection(const PageConnection&) = delete;
  PageConnection& operator=(const PageConnection&) = delete;

  enum class Head { Complete, LineTooLong, HeadTooLarge, TimedOut, Closed };

  // Waits up to idle for the first byte of a request; false when none came,
  // the peer closed or the server stops.
  bool awaitRequest(std::chrono::milliseconds idle);
  // Reads until the head is complete, over a limit, or the deadline passes;
  // never holds more than the head limit plus one read.
  Head readHead(const HeadLimits& limits, Clock::time_point deadline);
  // The head read by the last readHead() that returned Complete.
  std::string_view head() const { return std::string_view(buffer_).substr(0, headEnd_); }
  // Drops the head after it was answered; bytes after it stay for the next request.
  void consumeHead();

  // Sends everything or fails (-1) at the deadline, a peer error or stop.
  long send(const char* data, std::size_t size, Clock::time_point deadline);
  // A short answer with the given status and nothing more on this connection.
  void sendStatus(int status, Clock::time_point deadline);

  int fd() const { return fd_; }

 private:
  // Waits for the socket to allow `events`; false at the deadline or on stop.
  bool waitFor(short events, Clock::time_point deadline);

  int fd_;
  int stopFd_;
  std::string buffer_;
  std::size_t headEnd_ = 0;
};

}  // namespace cm
