// Page server round trip on loopback over one kept-alive connection, as the
// web view loads the page files; then the process's memory peak while a client
// sends a 1 GB request line and a 1 GB body (goal: flat, under +10 MB); then
// the time a fresh page load takes while another local process keeps 300
// connections alive, more than there are workers (goal: under a second).
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/page_server.h"
#include "raw_http.h"

using namespace cm;
using cm::test::connectTo;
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
  int fd = connectTo(port);
  if (fd < 0) return -1;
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

// Keeps count connections alive with a small request on each every 100 ms,
// reconnecting any the server closes, until stop is set.
void holdConnections(int port, int count, const std::atomic<bool>& stop) {
  const std::string get = "GET /app.css HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  std::vector<int> fds(static_cast<std::size_t>(count), -1);
  char buffer[65536];
  while (!stop) {
    for (int& fd : fds) {
      if (stop) break;
      if (fd < 0) fd = connectTo(port, 1);
      if (fd < 0) continue;
      bool alive = ::send(fd, get.data(), get.size(), MSG_NOSIGNAL) > 0 && ::recv(fd, buffer, sizeof buffer, 0) > 0;
      if (!alive) {
        ::close(fd);
        fd = -1;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
}

// Every file of the tree over fresh kept-alive connections, as the web view
// loads the page; the milliseconds it took, or -1 when a request failed.
double pageLoad(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_read_timeout(60, 0);
  auto start = Clock::now();
  for (const WebFile& file : embeddedWebTree()) {
    auto res = client.Get(std::string(file.path).c_str());
    if (!res || res->status != 200) return -1;
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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

  std::atomic<bool> stop{false};
  std::thread holder([&] { holdConnections(port, 300, stop); });
  std::this_thread::sleep_for(std::chrono::seconds(2));
  std::vector<double> loads;
  for (int i = 0; i < 5; ++i) {
    loads.push_back(pageLoad(port));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  stop = true;
  holder.join();
  std::printf("page server: with 300 connections kept alive by another client, a page load of %zu files took",
              embeddedWebTree().size());
  for (double ms : loads) std::printf(" %.0f", ms);
  std::printf(" ms (-1: failed)\n");
  return 0;
}
