// The service under the attacks a hostile client can make over plain TCP,
// on SQLite over loopback, and a table of what held:
//   slow heads    1,000 clients trickle their heads a byte a second (from 125
//                 loopback addresses) while GET /board is timed
//   header flood  8 clients at once each send 100 MB of header fields; the
//                 service's peak memory
//   hidden        a chunked /report of 300 KiB with a POST /delete inside and
//                 one right after it
//   one address   1,000 connections from one address
//   bench_board_attack [seconds of slow heads, default 15]
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "board_client.h"
#include "raw_socket.h"
#include "service_process.h"

using namespace board::test;
using Clock = std::chrono::steady_clock;

namespace {

int port = 0;

// A timed GET /board on a fresh connection; milliseconds, or -1 without a 200.
double timedBoard() {
  auto start = Clock::now();
  int fd = connectFrom(port, "127.0.0.1");
  if (fd < 0) return -1;
  std::string req = "GET /board HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  std::string got = readAll(fd, 5000);
  ::close(fd);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return statusOf(got) == "200" ? ms : -1;
}

struct Kb {
  long rss = 0, peak = 0;
};

Kb memoryOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  Kb kb;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) kb.rss = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) kb.peak = std::atol(line.c_str() + 6);
  }
  return kb;
}

void row(const char* attack, const std::string& figure, const char* goal, bool held) {
  std::printf("%-14s %-66s %-26s %s\n", attack, figure.c_str(), goal, held ? "held" : "FAILED");
  std::fflush(stdout);
}

std::string fmt(const char* format, double a = 0, double b = 0, double c = 0, double d = 0) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

void slowHeads(double seconds) {
  constexpr int kClients = 1000;
  std::vector<int> fds;
  std::vector<Clock::time_point> cutAt(kClients);
  std::vector<std::string> status(kClients, "none");
  auto began = Clock::now();
  for (int i = 0; i < kClients; ++i) {
    int fd = connectFrom(port, "127.0.1." + std::to_string(1 + i % 125), true);
    fds.push_back(fd);
    const char* start = "GET /board HTTP/1.1\r\nHost: t\r\nX-Slow: ";
    if (fd >= 0) ::send(fd, start, std::strlen(start), MSG_NOSIGNAL);
  }
  std::atomic<bool> done{false};
  std::vector<double> probes;
  int unanswered = 0;
  std::thread probe([&] {
    while (!done) {
      double ms = timedBoard();
      if (ms < 0) ++unanswered; else probes.push_back(ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  auto end = began + std::chrono::duration<double>(seconds);
  auto nextByte = Clock::now();
  std::vector<bool> open(kClients, true);
  while (Clock::now() < end) {
    if (Clock::now() >= nextByte) {
      for (int i = 0; i < kClients; ++i) {
        if (open[i] && fds[i] >= 0) ::send(fds[i], "a", 1, MSG_NOSIGNAL);
      }
      nextByte += std::chrono::seconds(1);
    }
    std::vector<pollfd> p;
    for (int i = 0; i < kClients; ++i) p.push_back({open[i] ? fds[i] : -1, POLLIN, 0});
    if (::poll(p.data(), p.size(), 100) <= 0) continue;
    for (int i = 0; i < kClients; ++i) {
      if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[1024];
      ssize_t n = ::recv(fds[i], buf, sizeof buf, 0);
      if (n > 0 && status[i] == "none") status[i] = statusOf(std::string(buf, static_cast<size_t>(n)));
      if (n <= 0) {
        open[i] = false;
        cutAt[i] = Clock::now();
      }
    }
  }
  done = true;
  probe.join();
  int cut408 = 0, stillOpen = 0;
  double latest = 0;
  for (int i = 0; i < kClients; ++i) {
    if (open[i]) ++stillOpen;
    if (status[i] == "408") ++cut408;
    if (!open[i]) latest = std::max(latest, std::chrono::duration<double>(cutAt[i] - began).count());
    if (fds[i] >= 0) ::close(fds[i]);
  }
  std::sort(probes.begin(), probes.end());
  double p50 = probes.empty() ? -1 : probes[probes.size() / 2];
  double p99 = probes.empty() ? -1 : probes[probes.size() * 99 / 100];
  row("slow heads", fmt("GET /board while 1,000 trickle: p50 %.1f ms, p99 %.1f ms", p50, p99),
      "p99 under 100 ms", p99 >= 0 && p99 < 100 && unanswered == 0);
  row("", fmt("%.0f of %.0f probes unanswered", unanswered, probes.size() + unanswered), "none", unanswered == 0);
  row("", fmt("%.0f of 1,000 cut off with 408, the last after %.1f s, %.0f still open", cut408, latest, stillOpen),
      "all cut, within 11 s", stillOpen == 0 && latest < 11.5);
}

void headerFlood(pid_t pid) {
  constexpr int kClients = 8;
  constexpr size_t kBytes = 100u << 20;
  Kb before = memoryOf(pid);
  std::vector<size_t> sent(kClients);
  std::vector<std::string> status(kClients);
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t) {
    threads.emplace_back([&, t] {
      int fd = connectFrom(port, "127.0.2." + std::to_string(t + 1));
      std::string fields;
      for (int i = 0; i < 10'000; ++i) fields += "X-Flood: y\r\n";
      std::string head = "GET /board HTTP/1.1\r\nHost: t\r\n";
      ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
      while (sent[t] < kBytes) {
        ssize_t n = ::send(fd, fields.data(), fields.size(), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent[t] += static_cast<size_t>(n);
      }
      status[t] = statusOf(readAll(fd, 2000));
      ::close(fd);
    });
  }
  for (auto& t : threads) t.join();
  Kb after = memoryOf(pid);
  size_t most = *std::max_element(sent.begin(), sent.end());
  int refused = static_cast<int>(std::count(status.begin(), status.end(), "431"));
  int cut = static_cast<int>(std::count(status.begin(), status.end(), "none"));
  row("header flood", fmt("8 x 100 MB: peak memory %.1f MB (%.1f MB before)", after.peak / 1024.0, before.peak / 1024.0),
      "under 64 MB", after.peak < 64 * 1024);
  row("", fmt("%.0f answered 431, %.0f cut off; at most %.0f KiB sent before the cut", refused, cut, most / 1024.0),
      "all refused", refused + cut == kClients && most < kBytes);
}

void hiddenRequest() {
  httplib::Client c("127.0.0.1", port);
  std::string key = testKey(1, 99);
  report(c, goodReport(key, "Victim"));
  std::string del = json{{"key", key}}.dump();
  const SmuggledDelete s = smuggledDelete(del);
  std::string seen;
  for (const std::string& rest : {s.inside, s.after}) {
    int fd = connectFrom(port, "127.0.3.1");
    ::send(fd, s.head.data(), s.head.size(), MSG_NOSIGNAL);
    ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    bool closed = false;
    std::string got = readAll(fd, 2000, &closed);
    seen += statusOf(got) + (closed ? " closed" : " open") + (got.find("HTTP/1.1 200") != std::string::npos ? "+200" : "") + "; ";
    ::close(fd);
  }
  json again = goodReport(key, "Victim");
  again["actions"] = 5001;
  int status = report(c, again).status;
  row("hidden delete", "inside: " + seen.substr(0, seen.find(';')) + ", after:" + seen.substr(seen.find(';') + 1) +
                           "victim reports: " + std::to_string(status),
      "413 and closed, no delete", status == 200 && seen.find("+200") == std::string::npos);
}

void oneAddress() {
  std::vector<int> fds;
  for (int i = 0; i < 1000; ++i) fds.push_back(connectFrom(port, "127.0.4.1", true));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int kept = 0;
  for (int fd : fds) {
    if (fd < 0) continue;
    char c;
    ssize_t n = ::recv(fd, &c, 1, 0);
    if (n < 0 && errno == EAGAIN) ++kept;
  }
  double ms = timedBoard();
  for (int fd : fds) if (fd >= 0) ::close(fd);
  row("one address", fmt("1,000 connections: %.0f kept; GET /board from another: %.1f ms", kept, ms),
      "64 kept, others served", kept <= 64 && ms >= 0 && ms < 100);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 15;
  char dir[] = "/tmp/cmattack-XXXXXX";
  std::string folder = mkdtemp(dir);
  ServiceProcess service({"--db", folder + "/board.sqlite", "--listen", "127.0.0.1:0", "--no-limits"});
  port = service.port();
  if (!port) {
    std::printf("the service did not start\n");
    return 1;
  }
  std::printf("%-14s %-66s %-26s %s\n", "attack", "figure", "goal", "result");
  hiddenRequest();
  headerFlood(service.pid());
  oneAddress();
  slowHeads(seconds);
  Kb end = memoryOf(service.pid());
  std::printf("service memory at the end: %.1f MB, peak %.1f MB\n", end.rss / 1024.0, end.peak / 1024.0);
  std::filesystem::remove_all(folder);
}
