// Load on the real service over loopback: reports a second with N clients
// and their latency, the latency of reports arriving at a steady 2,000 a
// second, then /board requests a second with 100,000 players stored; on
// SQLite with one process and, when installed, on PostgreSQL with two
// processes sharing the database, the clients split between them.
//   bench_board_load [seconds per run, default 5] [--clients N, default 200] [--reports-only] [--sqlite-only]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "board_client.h"
#include "pg_cluster.h"
#include "service_process.h"

using namespace board::test;

namespace {

int kClients = 200;
constexpr int kPlayers = 100'000;

struct Figures {
  double perSecond = 0;
  double p50 = 0, p99 = 0;  // milliseconds
  int failed = 0;
};

// kClients threads, each with its own keep-alive connection to one of the
// ports in turn, call send(client,
// thread, i) until the time is up: back to back, or, with a rate, each at
// its share of that rate. Paced latency counts from the moment a request
// was due, so a late start is not hidden.
template <class Send>
Figures load(const std::vector<int>& ports, double seconds, Send send, double rate = 0) {
  std::vector<std::vector<double>> times(kClients);
  std::atomic<int> failed{0};
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t) {
    threads.emplace_back([&, t] {
      httplib::Client c("127.0.0.1", ports[t % ports.size()]);
      c.set_keep_alive(true);
      c.set_tcp_nodelay(true);
      auto every = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(rate > 0 ? kClients / rate : 0));
      auto due = std::chrono::steady_clock::now() + every * t / kClients;
      for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        if (rate > 0) std::this_thread::sleep_until(due);
        auto start = rate > 0 ? due : std::chrono::steady_clock::now();
        due += every;
        bool ok = send(c, t, i);
        times[t].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!ok) ++failed;
      }
    });
  }
  for (auto& t : threads) t.join();
  std::vector<double> all;
  for (auto& v : times) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  Figures f;
  f.failed = failed;
  if (all.empty()) return f;
  f.perSecond = static_cast<double>(all.size()) / seconds;
  f.p50 = all[all.size() / 2];
  f.p99 = all[all.size() * 99 / 100];
  return f;
}

void print(const char* db, const char* what, const Figures& f) {
  std::printf("%-22s %-44s %9.0f /s   p50 %6.2f ms   p99 %6.2f ms   errors %d\n", db, what, f.perSecond, f.p50,
              f.p99, f.failed);
  std::fflush(stdout);
}

void run(const char* name, const std::string& db, int processes, double seconds, bool reportsOnly) {
  std::vector<std::unique_ptr<ServiceProcess>> services;
  std::vector<int> ports;
  for (int i = 0; i < processes; ++i) {
    services.push_back(std::make_unique<ServiceProcess>(std::vector<std::string>{
        "--db", db, "--listen", "127.0.0.1:0", "--no-limits", "--connections-per-address", "0"}));
    if (!services.back()->port()) {
      std::printf("%-22s the service did not start\n", name);
      return;
    }
    ports.push_back(services.back()->port());
  }
  std::string clients = std::to_string(kClients) + " clients";
  // Each client reports for keys of its own, round after round, as many
  // players reporting at once would. A game keeps the day it was made, so a
  // key reported again is an update, never one of the few new games a day.
  std::int64_t made = nowMs() - 3'600'000;
  auto send = [made](httplib::Client& c, int t, int i) {
    json r = goodReport(testKey(t * 1000 + i % 1000, 1), "Player " + std::to_string(t));
    r["created"] = made;
    return report(c, r).status == 200;
  };
  print(name, ("POST /report, " + clients).c_str(), load(ports, seconds, send));
  // As players' games ask: three boards to every report.
  auto mixed = [&](httplib::Client& c, int t, int i) {
    if (i % 4 != 3) {
      auto r = c.Get("/board");
      return r && r->status == 200;
    }
    return send(c, t, i / 4);
  };
  print(name, ("3 GET /board : 1 POST /report, " + clients).c_str(), load(ports, seconds, mixed));
  print(name, "POST /report, 2,000/s offered", load(ports, seconds, send, 2000));
  if (reportsOnly) return;

  // Fill the board to 100,000 players, 100 clients at a time.
  std::atomic<int> next{0};
  std::vector<std::thread> fill;
  for (int t = 0; t < kClients; ++t) {
    fill.emplace_back([&, t] {
      httplib::Client c("127.0.0.1", ports[t % ports.size()]);
      c.set_keep_alive(true);
      c.set_tcp_nodelay(true);
      for (int k; (k = next++) < kPlayers;) {
        json r = goodReport(testKey(k, 2), "Filler " + std::to_string(k % 997));
        r["fame"] = k % 5000;
        r["maxWave"] = k % 7919;
        r["week"]["bosses"] = k % 101;
        report(c, r);
      }
    });
  }
  for (auto& t : fill) t.join();
  httplib::Client probe("127.0.0.1", ports[0]);
  json b = board::test::board(probe);
  Figures boards = load(ports, seconds, [](httplib::Client& c, int, int) {
    auto r = c.Get("/board");
    return r && r->status == 200;
  });
  print(name, ("GET /board, " + clients + ", " + std::to_string(b.value("players", 0) / 1000) + "k players").c_str(),
        boards);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  bool reportsOnly = false, sqliteOnly = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--reports-only") reportsOnly = true;
    if (arg == "--sqlite-only") sqliteOnly = true;
    if (arg == "--clients" && i + 1 < argc) kClients = std::max(1, std::atoi(argv[++i]));
  }
  char dir[] = "/tmp/cmbench-XXXXXX";
  std::string folder = mkdtemp(dir);
  run("SQLite, 1 process", folder + "/board.sqlite", 1, seconds, reportsOnly);
  if (!sqliteOnly) {
    PgCluster pg;
    if (pg.notInstalled()) {
      std::printf("PostgreSQL is not installed; no figures for it\n");
    } else if (!pg.running() || !pg.createDb("bench")) {
      std::printf("PostgreSQL did not start\n");
    } else {
      run("PostgreSQL, 2 processes", pg.uri("bench"), 2, seconds, reportsOnly);
    }
  }
  std::filesystem::remove_all(folder);
}
