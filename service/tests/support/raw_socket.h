#pragma once
// Plain TCP to the service on loopback, for requests no HTTP client would
// send: trickled, huge or smuggled ones, and the pieces they are made of.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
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

// The status code of the first answer in what came back, "none" without one.
inline std::string statusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? answer.substr(9, 3) : "none";
}

// One chunk of a chunked body.
inline std::string chunk(const std::string& data) {
  std::ostringstream out;
  out << std::hex << data.size() << "\r\n" << data << "\r\n";
  return out.str();
}

// A chunked POST /report of 300 KiB, over the body cap, that carries a
// POST /delete of `deleteBody`: hidden inside its data, or right after its
// end. A front that reads on past the cap would carry the delete out.
struct SmuggledDelete {
  std::string hidden;  // the delete request itself
  std::string head;    // the report's head
  std::string inside, after;  // the two bodies
};

inline SmuggledDelete smuggledDelete(const std::string& deleteBody) {
  SmuggledDelete s;
  s.hidden = "POST /delete HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nContent-Length: " +
             std::to_string(deleteBody.size()) + "\r\n\r\n" + deleteBody;
  s.head = "POST /report HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  std::string data = std::string(300 * 1024, ' ') + s.hidden;
  for (size_t at = 0; at < data.size(); at += 4096) s.inside += chunk(data.substr(at, 4096));
  s.inside += "0\r\n\r\n";
  s.after = chunk(std::string(300 * 1024, ' ')) + "0\r\n\r\n" + s.hidden;
  return s;
}

}  // namespace board::test
