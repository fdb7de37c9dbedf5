#pragma once
// Plain TCP to the service on loopback, for requests no HTTP client would
// send: trickled, huge or smuggled ones.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace board::test {

// A connection to port from a loopback address of choice (all of 127/8 is
// this machine), without Nagle's delay; blocking unless asked. -1 when it
// cannot be made.
inline int connectFrom(int port, const std::string& from = "127.0.0.1", bool nonBlocking = false) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in me{};
  me.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &me.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  if (nonBlocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

// What comes back until the peer closes (then *closed is set) or is quiet
// for quietMs.
inline std::string readAll(int fd, int quietMs, bool* closed = nullptr) {
  std::string got;
  char buf[8192];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, quietMs) > 0) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      if (closed) *closed = true;
      break;
    }
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

}  // namespace board::test
