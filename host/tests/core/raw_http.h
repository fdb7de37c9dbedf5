#pragma once
// Sends exact request bytes to a loopback port and returns the whole answer,
// so tests control every byte of the request line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace cm::test {

struct HttpAnswer {
  int status = 0;
  std::string head;  // status line and headers
  std::string body;

  std::string header(const std::string& name) const {
    std::string key = "\r\n" + name + ": ";
    auto at = head.find(key);
    if (at == std::string::npos) return "";
    auto start = at + key.size();
    return head.substr(start, head.find("\r\n", start) - start);
  }
};

// A connected socket to the loopback port whose reads give up after the
// given seconds, so a server that never answers fails a test instead of
// hanging it; -1 when the connection fails.
inline int connectTo(int port, int recvSeconds = 10) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval wait{recvSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the server sends until it closes (or the read times out: then
// timedOut is set).
inline std::string readToEnd(int fd, bool* timedOut = nullptr) {
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) text.append(buffer, static_cast<size_t>(n));
  if (timedOut) *timedOut = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  return text;
}

inline HttpAnswer parseAnswer(const std::string& text) {
  HttpAnswer answer;
  auto split = text.find("\r\n\r\n");
  answer.head = text.substr(0, split);
  if (split != std::string::npos) answer.body = text.substr(split + 4);
  if (text.size() > 12) answer.status = std::atoi(text.c_str() + 9);
  return answer;
}

inline HttpAnswer rawRequest(int port, const std::string& request) {
  HttpAnswer answer;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return answer;
  }
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  auto split = text.find("\r\n\r\n");
  answer.head = text.substr(0, split);
  if (split != std::string::npos) answer.body = text.substr(split + 4);
  if (text.size() > 12) answer.status = std::atoi(text.c_str() + 9);
  return answer;
}

// The Host header the server answers: its own address.
inline std::string hostOf(int port) { return "127.0.0.1:" + std::to_string(port); }

// headers: further header lines, each ending in CRLF.
inline HttpAnswer rawGet(int port, const std::string& target, const std::string& method = "GET",
                         const std::string& headers = "") {
  return rawRequest(port, method + " " + target + " HTTP/1.1\r\nHost: " + hostOf(port) + "\r\n" + headers +
                              "Connection: close\r\n\r\n");
}

}  // namespace cm::test
