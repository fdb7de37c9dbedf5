#include <gtest/gtest.h>

#include "backend.h"

namespace board::test {
namespace {

// The service as it runs for players: every limit on.
class Limits : public Backend {
 protected:
  void SetUp() override { ok_ = start({"--board-cache", "60"}); }
  bool ok_ = false;
};

void expect429(const Reply& r, const char* what) {
  EXPECT_EQ(r.status, 429) << what;
  json body = json::parse(r.body, nullptr, false);
  EXPECT_TRUE(body.is_object() && body["error"].is_string()) << what << ": " << r.body;
}

TEST_P(Limits, OneKeyReportsAFewTimesThenWaits) {
  if (skipped()) GTEST_SKIP() << "PostgreSQL is not installed here (apt-get install postgresql)";
  if (!ok_) return;
  auto c = client();
  json r = goodReport(testKey(1));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(report(c, r).status, 200) << i;
  expect429(report(c, r), "fourth report in a minute");
  // Another key from the same address is not held back by it.
  EXPECT_EQ(report(c, goodReport(testKey(2))).status, 200);
}

TEST_P(Limits, OneAddressMakesOnlySoManyNewKeys) {
  if (skipped()) GTEST_SKIP() << "PostgreSQL is not installed here (apt-get install postgresql)";
  if (!ok_) return;
  auto c = client();
  int made = 0;
  Reply last;
  for (int i = 0; i < 40; ++i) {
    last = report(c, goodReport(testKey(i)));
    if (last.status != 200) break;
    ++made;
  }
  EXPECT_EQ(made, 20);
  expect429(last, "new key past the limit");
  // Keys the address already made still report.
  EXPECT_EQ(report(c, goodReport(testKey(0))).status, 200);
  EXPECT_EQ(board(c)["players"], 20);
}

TEST_P(Limits, BoardAndDeleteBursts) {
  if (skipped()) GTEST_SKIP() << "PostgreSQL is not installed here (apt-get install postgresql)";
  if (!ok_) return;
  auto c = client();
  int boards = 0;
  while (boards < 500 && c.Get("/board")->status == 200) ++boards;
  // A burst of 100, and what the rate refills while the burst is sent.
  EXPECT_GE(boards, 100);
  EXPECT_LT(boards, 150);
  expect429(toReply(c.Get("/board")), "board past the burst");
  int deletes = 0;
  while (deletes < 100 && del(c, testKey(deletes)).status == 200) ++deletes;
  EXPECT_EQ(deletes, 10);
  expect429(del(c, testKey(99)), "delete past the burst");
}

// On PostgreSQL two processes draw on the same buckets: a client gets the
// limits of one process, whichever process answers it.
TEST_P(Limits, TwoProcessesShareTheLimitsOnPostgres) {
  if (skipped()) GTEST_SKIP() << "PostgreSQL is not installed here (apt-get install postgresql)";
  if (GetParam() != "postgres") GTEST_SKIP() << "on SQLite the limits are each process's own";
  if (!ok_) return;
  auto second = twin();
  ASSERT_NE(second->port(), 0);
  httplib::Client a = client(), b("127.0.0.1", second->port());
  httplib::Client* both[] = {&a, &b};
  json r = goodReport(testKey(1));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(report(*both[i % 2], r).status, 200) << i;
  expect429(report(b, r), "fourth report of one key, from the second process");
  expect429(report(a, r), "fifth report of one key, from the first process");
  // The address's new keys: twenty in all, not twenty from each process.
  int made = 1;
  Reply last;
  for (int i = 2; i < 60; ++i) {
    last = report(*both[i % 2], goodReport(testKey(i)));
    if (last.status != 200) break;
    ++made;
  }
  EXPECT_EQ(made, 20);
  expect429(last, "new key past the shared limit");
}

INSTANTIATE_TEST_SUITE_P(Backends, Limits, ::testing::Values("sqlite", "postgres"), backendName);

// Behind a proxy every connection comes from it: the limits go by the address
// the proxy adds last to X-Forwarded-For.
class ProxiedLimits : public Backend {
 protected:
  void SetUp() override { ok_ = start({"--trust-forwarded-for"}); }
  bool ok_ = false;
};

TEST_P(ProxiedLimits, NewKeysAreCountedByTheForwardedAddress) {
  if (skipped()) GTEST_SKIP() << "PostgreSQL is not installed here (apt-get install postgresql)";
  if (!ok_) return;
  auto c = client();
  auto from = [&c](const char* chain, int key) {
    c.set_default_headers({{"X-Forwarded-For", chain}});
    return report(c, goodReport(testKey(key))).status;
  };
  int made = 0;
  while (made < 40 && from("10.0.0.9, 203.0.113.7", made) == 200) ++made;
  EXPECT_EQ(made, 20);
  // The client-written first entry is no address of its own; the proxy's is.
  EXPECT_EQ(from("10.0.0.8, 203.0.113.7", 100), 429);
  EXPECT_EQ(from("10.0.0.9, 203.0.113.8", 101), 200);
}

INSTANTIATE_TEST_SUITE_P(Backends, ProxiedLimits, ::testing::Values("sqlite", "postgres"), backendName);

}  // namespace
}  // namespace board::test
