// clackmoor-board: the leaderboard service.
#include <csignal>
#include <cstdio>
#include <condition_variable>
#include <thread>

#include "options.h"
#include "server.h"
#include "store.h"

namespace {

constexpr std::int64_t kPruneAfterMs = 183LL * 86'400'000;

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  // SIGINT and SIGTERM end the service, taken by a thread of their own. They
  // are blocked before any other thread starts (the database's checkpointer
  // is one): a thread that has them open ends the process on the spot.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  board::Options options;
  std::string error;
  if (!board::parseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), board::kUsage);
    return 2;
  }
  bool postgres = board::isPostgresAddress(options.db);
  if (options.workers == 0) options.workers = postgres ? options.pgPool : 1;
  auto db = postgres ? board::openPostgres(options.db, options.pgPool, error) : board::openSqlite(options.db, error);
  if (!db) {
    std::fprintf(stderr, "cannot open the database: %s\n", error.c_str());
    return 1;
  }
  board::Store store(std::move(db));
  if (!store.prepare(error)) {
    std::fprintf(stderr, "cannot make the tables: %s\n", error.c_str());
    return 1;
  }

  // On PostgreSQL every process of the board shares the limits.
  auto limits = postgres ? board::sharedLimits(store.db(), error) : board::localLimits();
  if (!limits) {
    std::fprintf(stderr, "cannot make the rate limits' table: %s\n", error.c_str());
    return 1;
  }

  board::BoardServer server(store, *limits, options);
  int port = server.bind(error);
  if (port < 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("listening on %s://%s:%d (%s)\n", options.cert.empty() ? "http" : "https", options.host.c_str(),
              port, postgres ? "PostgreSQL" : "SQLite");
  std::fflush(stdout);

  std::mutex mu;
  std::condition_variable wake;
  bool stopping = false;
  std::thread pruner([&] {
    std::unique_lock lock(mu);
    while (!stopping) {
      lock.unlock();
      std::int64_t dropped = store.prune(nowMs() - kPruneAfterMs);
      if (dropped > 0) std::fprintf(stderr, "pruned %lld entries not seen for half a year\n", (long long)dropped);
      limits->prune();
      lock.lock();
      wake.wait_for(lock, std::chrono::hours(1), [&] { return stopping; });
    }
  });
  std::thread signals([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    server.stop();
  });
  server.run();
  {
    std::lock_guard lock(mu);
    stopping = true;
  }
  wake.notify_all();
  pruner.join();
  signals.detach();
  return 0;
}
