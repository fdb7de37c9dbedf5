// Page server round trip on loopback over one kept-alive connection, as the
// web view loads the page files; then the process's memory peak while a client
// sends a 1 GB request line and a 1 GB body (goal: flat, under +10 MB).
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/page_server.h"

using namespace cm;
using Clock = std::chrono::steady_clock;

namespace {

// The process's peak resident memory so far, in kB (VmHWM).
long peakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Sends the head and then up to total bytes of filler, as fast as the server
// takes them; returns the bytes the server took before it closed.
long long flood(int port, const std::string& head, long long total) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  long long sent = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  std::vector<char> filler(64 * 1024, 'a');
  while (sent < total) {
    ssize_t n = ::send(fd, filler.data(), filler.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += n;
  }
  ::close(fd);
  return sent;
}

}  // namespace

int main() {
  auto started = PageServer::start(embeddedWebTree());
  if (!started) {
    std::printf("page server: %s\n", started.error().message.c_str());
    return 1;
  }
  std::string address = started.value()->address();
  int port = std::stoi(address.substr(address.rfind(':') + 1));
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);

  std::string target(embeddedWebTree().empty() ? std::string_view("/missing") : embeddedWebTree()[0].path);
  std::vector<double> micros;
  std::size_t bytes = 0;
  for (int i = 0; i < 3000; ++i) {
    auto start = Clock::now();
    auto res = client.Get(target.c_str());
    auto end = Clock::now();
    if (!res) {
      std::printf("page server: request failed\n");
      return 1;
    }
    bytes = res->body.size();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("page server: GET %s (%zu bytes) round trip %.0f us median, %.0f us p99 over %zu requests\n",
              target.c_str(), bytes, micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.size());

  std::vector<double> small;
  for (int i = 0; i < 3000; ++i) {
    auto start = Clock::now();
    auto res = client.Get("/missing.txt");
    small.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (!res) return 1;
  }
  std::sort(small.begin(), small.end());
  std::printf("page server: a 404 round trip %.0f us median, %.0f us p99\n", small[small.size() / 2],
              small[small.size() * 99 / 100]);

  constexpr long long kGigabyte = 1000LL * 1000 * 1000;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  struct Flood {
    const char* name;
    std::string head;
  } floods[] = {
      {"a 1 GB request line", "GET /"},
      {"a 1 GB header", "GET /app.html HTTP/1.1\r\n" + host + "X-Big: "},
      {"a 1 GB POST body", "POST /app.html HTTP/1.1\r\n" + host + "Content-Length: 1000000000\r\n\r\n"},
  };
  long before = peakKb();
  for (const Flood& f : floods) {
    long long taken = flood(port, f.head, kGigabyte);
    long after = peakKb();
    std::printf("page server: %s: the server took %.1f MB before closing; peak memory %ld kB -> %ld kB (+%ld kB)\n",
                f.name, taken / 1e6, before, after, after - before);
  }
  return 0;
}
