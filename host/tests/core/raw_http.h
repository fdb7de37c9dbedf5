#pragma once
// Sends exact request bytes to a loopback port and returns the whole answer,
// so tests control every byte of the request line.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

inline HttpAnswer rawGet(int port, const std::string& target, const std::string& method = "GET") {
  return rawRequest(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

}  // namespace cm::test
