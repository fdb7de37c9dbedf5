#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "backend.h"
#include "raw_socket.h"

namespace board::test {
namespace {

class Service : public Backend {
 protected:
  // A hundred clients at once come from one address here.
  void SetUp() override { ok_ = start({"--no-limits", "--board-cache", "0", "--connections-per-address", "0"}); }
  bool ok_ = false;
};

// Every answer: JSON with nosniff, no CORS or cookies, short error texts.
std::string header(const Reply& r, const std::string& name) {
  auto it = r.headers.find(name);
  return it == r.headers.end() ? "" : it->second;
}

void expectWellFormed(const Reply& r, const std::string& what) {
  EXPECT_EQ(header(r, "Content-Type"), "application/json; charset=utf-8") << what;
  EXPECT_EQ(header(r, "X-Content-Type-Options"), "nosniff") << what;
  for (auto& [name, value] : r.headers) {
    EXPECT_EQ(name.rfind("Access-Control-", 0), std::string::npos) << what << ": " << name;
    EXPECT_NE(name, "Set-Cookie") << what;
  }
  json body = json::parse(r.body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << what << ": " << r.body;
  if (r.status != 200) {
    ASSERT_TRUE(body["error"].is_string()) << what;
    EXPECT_FALSE(body["error"].get<std::string>().empty()) << what;
    EXPECT_LE(body["error"].get<std::string>().size(), 100u) << what;
  }
}

TEST_P(Service, AnswersATableOfRequests) {
  if (skipped()) GTEST_SKIP() << "PostgreSQL is not installed here (apt-get install postgresql)";
  if (!ok_) return;
  auto c = client();
  int next = 0;
  auto fresh = [&](json patch = json::object()) {
    json body = goodReport(testKey(++next, 7));
    body.merge_patch(patch);
    return body.dump();
  };
  std::string big(17 * 1024, ' ');
  struct Case {
    std::string what, method, path, type, body;
    int status;
  } cases[] = {
      {"good report", "POST", "/report", "application/json", fresh(), 200},
      {"content type with charset", "POST", "/report", "application/json; charset=utf-8", fresh(), 200},
      {"name trimmed to three", "POST", "/report", "application/json", fresh({{"name", "  Abe  "}}), 200},
      {"sixteen umlauts", "POST", "/report", "application/json", fresh({{"name", "ÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄÄ"}}), 200},
      {"markup in a name is data", "POST", "/report", "application/json", fresh({{"name", "<img src=x>"}}), 200},
      {"week of last week still counts", "POST", "/report", "application/json",
       fresh({{"week", {{"id", previousWeekId(nowMs())}}}}), 200},
      {"an old week is ignored, not refused", "POST", "/report", "application/json",
       fresh({{"week", {{"id", "2020-W10"}}}}), 200},
      {"name too short", "POST", "/report", "application/json", fresh({{"name", "ab"}}), 400},
      {"name too long", "POST", "/report", "application/json", fresh({{"name", "abcdefghijklmnopq"}}), 400},
      {"name with a newline", "POST", "/report", "application/json", fresh({{"name", "Ann\nBob"}}), 400},
      {"name with an override", "POST", "/report", "application/json", fresh({{"name", "Ann\u202eBob"}}), 400},
      {"empty name", "POST", "/report", "application/json", fresh({{"name", ""}}), 400},
      {"key upper case", "POST", "/report", "application/json",
       fresh({{"key", "ABCDEF0123456789ABCDEF0123456789"}}), 400},
      {"key too long", "POST", "/report", "application/json",
       fresh({{"key", "0123456789abcdef0123456789abcdef0"}}), 400},
      {"tier 8", "POST", "/report", "application/json", fresh({{"tier", 8}}), 400},
      {"relics 25", "POST", "/report", "application/json", fresh({{"relics", 25}}), 400},
      {"fame a fraction", "POST", "/report", "application/json", fresh({{"fame", 1.5}}), 400},
      {"actions beyond the game's age", "POST", "/report", "application/json", fresh({{"actions", 1'000'000'000}}),
       422},
      {"not JSON", "POST", "/report", "application/json", "{\"key\":", 400},
      {"a JSON list", "POST", "/report", "application/json", "[]", 400},
      {"NUL and garbage after the JSON", "POST", "/report", "application/json", fresh() + std::string("\0garbage", 8),
       400},
      {"a second value after the JSON", "POST", "/report", "application/json", fresh() + "{}", 400},
      {"text after the JSON", "POST", "/report", "application/json", fresh() + " x", 400},
      {"delete with NUL and garbage", "POST", "/delete", "application/json",
       std::string(R"({"key":"ffffffffffffffffffffffffffffffff"})") + std::string("\0x", 2), 400},
      {"body over 16 KiB", "POST", "/report", "application/json", big, 413},
      {"text/plain", "POST", "/report", "text/plain", fresh(), 415},
      {"form data", "POST", "/report", "application/x-www-form-urlencoded", fresh(), 415},
      {"GET of /report", "GET", "/report", "", "", 405},
      {"delete unknown key", "POST", "/delete", "application/json", R"({"key":"ffffffffffffffffffffffffffffffff"})",
       200},
      {"delete bad key", "POST", "/delete", "application/json", R"({"key":"nope"})", 400},
      {"delete not JSON", "POST", "/delete", "application/json", "key=1", 400},
      {"delete as text", "POST", "/delete", "text/plain", R"({"key":"ffffffffffffffffffffffffffffffff"})", 415},
      {"board", "GET", "/board", "", "", 200},
      {"board with a query", "GET", "/board?x=1", "", "", 200},
      {"POST to /board", "POST", "/board", "application/json", "{}", 405},
      {"PUT to /board", "PUT", "/board", "application/json", "{}", 405},
      {"DELETE of /board", "DELETE", "/board", "", "", 405},
      {"OPTIONS of /board", "OPTIONS", "/board", "", "", 405},
      {"unknown path", "GET", "/admin", "", "", 404},
      {"path beside a route", "GET", "/board/", "", "", 404},
      {"root", "GET", "/", "", "", 404},
  };
  for (const auto& k : cases) {
    httplib::Result r = k.method == "GET"      ? c.Get(k.path)
                        : k.method == "POST"   ? c.Post(k.path, k.body, k.type)
                        : k.method == "PUT"    ? c.Put(k.path, k.body, k.type)
                        : k.method == "DELETE" ? c.Delete(k.path)
                                               : c.Options(k.path);
    ASSERT_TRUE(r) << k.what;
    Reply reply = toReply(r);
    EXPECT_EQ(reply.status, k.status) << k.what << ": " << reply.body;
    if (k.method != "OPTIONS") expectWellFormed(reply, k.what);
  }
}

// A chunked body within the cap is read whole, as the client sent it.
TEST_P(Service, TakesChunkedBodiesWithinTheCap) {
  if (skipped()) GTEST_SKIP() << "PostgreSQL is not installed here (apt-get install postgresql)";
  if (!ok_) return;
  auto c = client();
  std::string body = goodReport(testKey(1)).dump();
  auto r = c.Post("/report", [&](size_t, httplib::DataSink& sink) {
    sink.write(body.data(), body.size());
    sink.done();
    return true;
  }, "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(board(c)["players"], 1);
}

// Sends the pieces over one connection with a pause after each, so that
// each arrives as a segment of its own, and returns all that came back.
std::string exchange(int port, const std::vector<std::string>& pieces) {
  int fd = connectFrom(port);
  if (fd < 0) return "no connection";
  for (const std::string& piece : pieces) {
    ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string got = readAll(fd, 1000);
  ::close(fd);
  return got;
}

std::vector<std::string> statusLines(const std::string& answers) {
  std::vector<std::string> lines;
  for (size_t at = 0; (at = answers.find("HTTP/1.1 ", at)) != std::string::npos; at += 9) {
    lines.push_back(answers.substr(at + 9, 3));
  }
  return lines;
}

// After a chunked body the next request on the connection is read from
// where the body ended.
TEST_P(Service, ChunkedBodyLeavesTheConnectionClean) {
  if (skipped()) GTEST_SKIP() << "PostgreSQL is not installed here (apt-get install postgresql)";
  if (!ok_) return;
  std::string body = goodReport(testKey(1)).dump();
  std::ostringstream chunk;
  chunk << std::hex << body.size() << "\r\n" << body << "\r\n0\r\n\r\n";
  std::string answers = exchange(port(), {
      "POST /report HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
      chunk.str(),
      "GET /board HTTP/1.1\r\nHost: t\r\n\r\n",
  });
  EXPECT_EQ(statusLines(answers), (std::vector<std::string>{"200", "200"})) << answers;
}

TEST_P(Service, RanksTheBoard) {
  if (skipped()) GTEST_SKIP() << "PostgreSQL is not installed here (apt-get install postgresql)";
  if (!ok_) return;
  auto c = client();
  for (int i = 0; i < 12; ++i) {
    json r = goodReport(testKey(i), "Player " + std::to_string(i));
    r["fame"] = i;
    r["tier"] = i % 8;
    r["maxWave"] = 100 + i;
    r["week"]["bosses"] = i;
    r["ach"] = i < 3 ? json::array({"wave-1", "boss-1", "tier-1"}) : json::array({"wave-1", "no-such-thing"});
    ASSERT_EQ(report(c, r).status, 200) << i;
  }
  // Last week's bosses count for last week only.
  json old = goodReport(testKey(50), "Old Week");
  old["week"] = {{"id", previousWeekId(nowMs())}, {"actions", 10}, {"bosses", 999}};
  ASSERT_EQ(report(c, old).status, 200);

  json b = board(c);
  EXPECT_EQ(b["players"], 13);
  ASSERT_EQ(b["fame"].size(), 10u);
  EXPECT_EQ(b["fame"][0], (json{{"name", "Player 11"}, {"fame", 11}, {"tierName", "Fortress"}}));
  EXPECT_EQ(b["fame"][1]["tierName"], "Stone Keep");
  EXPECT_EQ(b["fame"][4]["tierName"], "Citadel");
  ASSERT_EQ(b["wave"].size(), 10u);
  EXPECT_EQ(b["wave"][0], (json{{"name", "Player 11"}, {"wave", 111}}));
  EXPECT_EQ(b["week"]["id"], isoWeekId(nowMs()));
  ASSERT_EQ(b["week"]["rows"].size(), 10u);
  EXPECT_EQ(b["week"]["rows"][0], (json{{"name", "Player 11"}, {"bosses", 11}}));
  EXPECT_EQ(b["ach"]["rows"][0]["n"], 3);
  EXPECT_EQ(b["ach"]["have"], (json{{"wave-1", 13}, {"boss-1", 4}, {"tier-1", 3}}));
  // No key, nor its hash, ever goes out.
  EXPECT_EQ(b.dump().find(testKey(0)), std::string::npos);
  EXPECT_EQ(b.dump().find("key"), std::string::npos);
}

TEST_P(Service, NumbersNeverGoDownForOneGame) {
  if (skipped()) GTEST_SKIP() << "PostgreSQL is not installed here (apt-get install postgresql)";
  if (!ok_) return;
  auto c = client();
  json r = goodReport(testKey(1));
  ASSERT_EQ(report(c, r).status, 200);
  r["actions"] = 4999;
  r["week"]["actions"] = 10;
  EXPECT_EQ(report(c, r).status, 422);
  r["actions"] = 5000;
  r["maxWave"] = 11;
  EXPECT_EQ(report(c, r).status, 422);
  // A new game (another creation time) replaces the entry with lower numbers.
  json fresh = goodReport(testKey(1), "New Game");
  fresh["created"] = nowMs() - 60'000;
  fresh["actions"] = 100;
  fresh["week"]["actions"] = 100;
  fresh["week"]["bosses"] = 0;
  fresh["maxWave"] = 1;
  fresh["ach"] = json::array();
  EXPECT_EQ(report(c, fresh).status, 200);
  json b = board(c);
  EXPECT_EQ(b["players"], 1);
  EXPECT_EQ(b["wave"][0], (json{{"name", "New Game"}, {"wave", 1}}));
  EXPECT_EQ(b["week"]["rows"].size(), 0u);
  EXPECT_EQ(b["ach"]["have"], json::object());
}

TEST_P(Service, DeleteLeavesATombstone) {
  if (skipped()) GTEST_SKIP() << "PostgreSQL is not installed here (apt-get install postgresql)";
  if (!ok_) return;
  auto c = client();
  ASSERT_EQ(report(c, goodReport(testKey(1), "Gone Soon")).status, 200);
  ASSERT_EQ(report(c, goodReport(testKey(2), "Stays")).status, 200);
  ASSERT_EQ(del(c, testKey(1)).status, 200);
  EXPECT_EQ(del(c, testKey(1)).status, 200);  // again: still fine

  Reply late = report(c, goodReport(testKey(1), "Gone Soon"));
  EXPECT_EQ(late.status, 410);
  expectWellFormed(late, "late report");
  json b = board(c);
  EXPECT_EQ(b["players"], 1);
  EXPECT_EQ(b.dump().find("Gone Soon"), std::string::npos);
  EXPECT_EQ(b["ach"]["have"], (json{{"wave-1", 1}, {"boss-1", 1}}));
}

TEST_P(Service, ConcurrentReportsAreAllKept) {
  if (skipped()) GTEST_SKIP() << "PostgreSQL is not installed here (apt-get install postgresql)";
  if (!ok_) return;
  constexpr int kClients = 100, kEach = 5;
  std::atomic<int> good{0};
  std::mutex mu;
  std::map<int, int> refused;  // status -> count
  auto count = [&](const Reply& r) {
    if (r.status == 200) return void(++good);
    std::lock_guard lock(mu);
    if (!refused[r.status]++) ADD_FAILURE() << r.status << " " << r.body;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t) {
    threads.emplace_back([&, t] {
      auto c = client();
      for (int i = 0; i < kEach; ++i) {
        json r = goodReport(testKey(t * kEach + i), "Racer " + std::to_string(t));
        // Half the reports raise an entry made a moment earlier.
        count(report(c, r));
        r["actions"] = 6000;
        if (i % 2 == 0) count(report(c, r));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good, kClients * kEach + kClients * ((kEach + 1) / 2));
  EXPECT_EQ(refused, (std::map<int, int>{}));
  auto c = client();
  json b = board(c);
  EXPECT_EQ(b["players"], kClients * kEach);
  EXPECT_EQ(b["ach"]["have"]["wave-1"], kClients * kEach);
}

// The write-ahead log is copied back into the file while the service runs,
// not only when it ends, its file is cut back at rest, and a stopped service
// leaves no log behind.
TEST_P(Service, SqliteLogIsCopiedBackWhileRunning) {
  if (GetParam() != "sqlite") GTEST_SKIP() << "SQLite only";
  if (!ok_) return;
  std::string file = folder() + "/board.sqlite";
  auto before = std::filesystem::file_size(file);
  auto c = client();
  for (int i = 0; i < 300; ++i) ASSERT_EQ(report(c, goodReport(testKey(i), "Player " + std::to_string(i))).status, 200);
  auto grown = before;
  for (int i = 0; i < 50 && grown <= before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    grown = std::filesystem::file_size(file);
  }
  EXPECT_GT(grown, before) << "nothing was copied back from the log";
  // Once the writes pause, the log's file is cut to nothing.
  auto log = std::filesystem::file_size(file + "-wal");
  for (int i = 0; i < 50 && log > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    log = std::filesystem::file_size(file + "-wal");
  }
  EXPECT_EQ(log, 0u) << "the log's file kept its size at rest";
  stop();
  EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
}

INSTANTIATE_TEST_SUITE_P(Backends, Service, ::testing::Values("sqlite", "postgres"), backendName);

}  // namespace
}  // namespace board::test
