// The HTTP front against hostile clients: huge and slow heads, slow bodies,
// a request hidden in a chunked body, many connections from one address.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "backend.h"
#include "raw_socket.h"

namespace board::test {
namespace {

using Clock = std::chrono::steady_clock;

// A raw connection from a loopback address of choice (all of 127/8 is this machine).
class Raw {
 public:
  explicit Raw(int port, const char* from = "127.0.0.1") : fd_(connectFrom(port, from)) {}
  ~Raw() {
    if (fd_ >= 0) ::close(fd_);
  }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  bool connected() const { return fd_ >= 0; }
  // False once the peer has closed or reset the connection.
  bool send(const std::string& data) {
    return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  // All that arrives until the peer closes or nothing comes for `quiet`.
  std::string readAll(std::chrono::milliseconds quiet = std::chrono::milliseconds(1500)) {
    return test::readAll(fd_, static_cast<int>(quiet.count()), &closed_);
  }
  bool closed() const { return closed_; }

 private:
  int fd_ = -1;
  bool closed_ = false;
};

std::string headOf(size_t size) {
  std::string head = "GET /board HTTP/1.1\r\nHost: t\r\n";
  for (int i = 0; head.size() + 40 < size; ++i) head += "X-Filler-" + std::to_string(i) + ": " + std::string(16, 'a') + "\r\n";
  return head + "\r\n";
}

class Front : public Backend {
 protected:
  void SetUp() override { ok_ = start({"--no-limits", "--board-cache", "0", "--connections-per-address", "8"}); }
  bool ok_ = false;
};

TEST_P(Front, CapsTheRequestHead) {
  if (!ok_) return;
  struct Case {
    size_t size;
    std::string status;
  } cases[] = {{1024, "200"}, {15 * 1024, "200"}, {20 * 1024, "431"}, {64 * 1024, "431"}, {1024 * 1024, "431"}};
  for (const auto& k : cases) {
    Raw r(port());
    ASSERT_TRUE(r.connected());
    r.send(headOf(k.size));
    EXPECT_EQ(statusOf(r.readAll()), k.status) << k.size << " bytes";
  }
  // A head of a million short fields is refused as early.
  Raw flood(port());
  std::string fields;
  for (int i = 0; i < 2000; ++i) fields += "X: y\r\n";
  flood.send("GET /board HTTP/1.1\r\nHost: t\r\n");
  for (int i = 0; i < 500 && flood.send(fields); ++i) {
  }
  EXPECT_EQ(statusOf(flood.readAll()), "431");
}

// A head or a body sent a byte at a time is cut off 10 s after it began,
// however steadily the bytes come.
TEST_P(Front, CutsOffTrickledHeadsAndBodies) {
  if (!ok_) return;
  std::string body = goodReport(testKey(1)).dump();
  std::string head = "GET /board HTTP/1.1\r\nHost: t\r\nX-Slow: " + std::string(200, 'a') + "\r\n\r\n";
  std::string post = "POST /report HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n";
  struct Result {
    std::string status;
    double seconds = 0;
  } slowHead, slowBody;
  auto trickle = [&](const std::string& start, const std::string& slow, Result& out) {
    Raw r(port());
    auto began = Clock::now();
    r.send(start);
    for (char c : slow) {
      if (Clock::now() - began > std::chrono::seconds(12) || !r.send(std::string(1, c))) break;
      pollfd p{-1, 0, 0};
      ::poll(&p, 0, 250);
    }
    out.status = statusOf(r.readAll(std::chrono::milliseconds(3000)));
    out.seconds = std::chrono::duration<double>(Clock::now() - began).count();
  };
  std::thread a([&] { trickle("", head, slowHead); });
  std::thread b([&] { trickle(post, body, slowBody); });
  a.join();
  b.join();
  EXPECT_EQ(slowHead.status, "408");
  EXPECT_EQ(slowBody.status, "408");
  EXPECT_LT(slowHead.seconds, 12.0);
  EXPECT_LT(slowBody.seconds, 12.0);
  auto c = client();
  EXPECT_EQ(board(c)["players"], 0);
}

// A chunked body over the cap closes the connection: nothing in it, nor
// after it, is taken for a request of its own.
TEST_P(Front, NeverReadsAHiddenRequestInAChunkedBody) {
  if (!ok_) return;
  auto c = client();
  ASSERT_EQ(report(c, goodReport(testKey(1))).status, 200);
  std::string del = json{{"key", testKey(1)}}.dump();
  // The hidden request inside the data, and again right after one chunk of 300 KiB.
  const SmuggledDelete s = smuggledDelete(del);
  const std::string& hidden = s.hidden;
  for (const std::string& rest : {s.inside, s.after}) {
    Raw r(port());
    r.send(s.head);
    r.send(rest);
    std::string got = r.readAll();
    EXPECT_EQ(statusOf(got), "413") << got.substr(0, 200);
    EXPECT_EQ(got.find("HTTP/1.1 200"), std::string::npos) << got;
    EXPECT_TRUE(r.closed());
  }
  // A body framed both ways is refused before it is read.
  Raw both(port());
  both.send("POST /report HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nContent-Length: 5\r\n"
            "Transfer-Encoding: chunked\r\n\r\n" + chunk(hidden) + "0\r\n\r\n");
  std::string got = both.readAll();
  EXPECT_EQ(statusOf(got), "400") << got;
  EXPECT_TRUE(both.closed());
  // No tombstone: the key still reports.
  EXPECT_EQ(board(c)["players"], 1);
  json again = goodReport(testKey(1));
  again["actions"] = 5001;
  EXPECT_EQ(report(c, again).status, 200);
}

TEST_P(Front, CapsConnectionsPerAddress) {
  if (!ok_) return;
  // Eight kept-alive connections, each answered once: the service holds all
  // eight before the ninth arrives.
  std::vector<std::unique_ptr<Raw>> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(std::make_unique<Raw>(port(), "127.0.0.7"));
    ASSERT_TRUE(held.back()->connected());
    held.back()->send("GET /board HTTP/1.1\r\nHost: t\r\n\r\n");
    ASSERT_EQ(statusOf(held.back()->readAll(std::chrono::milliseconds(300))), "200") << i;
  }
  Raw ninth(port(), "127.0.0.7");
  ninth.send("GET /board HTTP/1.1\r\nHost: t\r\n\r\n");
  EXPECT_EQ(statusOf(ninth.readAll()), "none");
  EXPECT_TRUE(ninth.closed());
  // Another address is served, and so is the first once one of its own is gone.
  Raw other(port(), "127.0.0.8");
  other.send("GET /board HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(statusOf(other.readAll()), "200");
  // The service sees the closed one go in its own time: asked again until served.
  held.pop_back();
  std::string again = "none";
  for (int tries = 0; tries < 25 && again != "200"; ++tries) {
    if (tries) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Raw next(port(), "127.0.0.7");
    next.send("GET /board HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    again = statusOf(next.readAll());
  }
  EXPECT_EQ(again, "200");
}

// The front does not depend on the store; SQLite alone is enough.
INSTANTIATE_TEST_SUITE_P(Backends, Front, ::testing::Values("sqlite"), backendName);

}  // namespace
}  // namespace board::test
