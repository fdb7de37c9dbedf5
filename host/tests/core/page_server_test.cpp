#include "core/page_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include <zlib.h>

#include "raw_http.h"

namespace cm {
namespace {

using test::rawGet;
using test::rawRequest;

const WebFile kTree[] = {
    {"/app.html", "<!doctype html><title>page</title>"},
    {"/app.js", "console.log('driver');"},
    {"/app.css", "body{}"},
    {"/assets/css/main.css", "main{}"},
    {"/assets/fonts/jetbrains-mono-latin-400-normal.woff2", std::string_view("wOF2\0\1", 6)},
    {"/assets/fonts/OFL.txt", "SIL Open Font License"},
    {"/assets/js/fortress.js", "var Fortress = {};"},
};

// The bytes of one gzip member, or "<bad gzip>".
std::string gunzip(std::string_view packed) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "<bad gzip>";
  std::string out;
  char chunk[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  z.avail_in = static_cast<uInt>(packed.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(chunk, sizeof chunk - z.avail_out);
  }
  inflateEnd(&z);
  return status == Z_STREAM_END && z.avail_in == 0 ? out : "<bad gzip>";
}

int portOf(const PageServer& server) {
  std::string address = server.address();
  return std::stoi(address.substr(address.rfind(':') + 1));
}

TEST(ResolveTarget, OnlyExactTreePathsResolve) {
  struct Row {
    std::string target;
    const char* path;  // nullptr: must not resolve
  };
  const std::vector<Row> rows = {
      {"/app.html", "/app.html"},
      {"/app.js?v=3", "/app.js"},
      {"/assets/js/fortress.js", "/assets/js/fortress.js"},
      {"/assets/js/fortress%2ejs", "/assets/js/fortress.js"},
      {"/", nullptr},
      {"", nullptr},
      {"app.html", nullptr},
      {"/assets", nullptr},
      {"/assets/", nullptr},
      {"/assets/js/", nullptr},
      {"/APP.HTML", nullptr},
      {"//app.html", nullptr},
      {"/assets//js/fortress.js", nullptr},
      {"/./app.html", nullptr},
      {"/assets/../app.html", nullptr},
      {"/assets/css/../../app.html", nullptr},
      {"/../etc/passwd", nullptr},
      {"/%2e%2e/etc/passwd", nullptr},
      {"/assets/%2E%2E/app.html", nullptr},
      {"/assets/.%2e/app.html", nullptr},
      {"/assets%2fjs%2ffortress.js", nullptr},
      {"/assets%2Fjs/fortress.js", nullptr},
      {"/assets\\js\\fortress.js", nullptr},
      {"/assets%5cjs%5cfortress.js", nullptr},
      {"/..\\app.html", nullptr},
      {std::string("/app.html\0.txt", 14), nullptr},
      {"/app.html%00.txt", nullptr},
      {"/app.html%00", nullptr},
      {"/app.html%", nullptr},
      {"/app.html%2", nullptr},
      {"/app.html%zz", nullptr},
      {"/app.html%0a", nullptr},
      {"/" + std::string(5000, 'a'), nullptr},
      {"/assets/" + std::string(2000, '.') + "/app.html", nullptr},
      {"http://127.0.0.1/app.html", nullptr},
  };
  for (const Row& row : rows) {
    const WebFile* file = resolveTarget(kTree, row.target);
    if (!row.path) {
      EXPECT_EQ(file, nullptr) << row.target.substr(0, 60);
    } else {
      ASSERT_NE(file, nullptr) << row.target;
      EXPECT_EQ(file->path, row.path);
    }
  }
}

TEST(ContentType, MatchesTheExtension) {
  EXPECT_EQ(contentTypeFor("/app.html"), "text/html; charset=utf-8");
  EXPECT_EQ(contentTypeFor("/app.css"), "text/css; charset=utf-8");
  EXPECT_EQ(contentTypeFor("/app.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(contentTypeFor("/a/b.woff2"), "font/woff2");
  EXPECT_EQ(contentTypeFor("/assets/fonts/OFL.txt"), "text/plain; charset=utf-8");
  EXPECT_EQ(contentTypeFor("/noextension"), "application/octet-stream");
}

TEST(AcceptsGzip, ReadsTheCodingsAndTheirWeights) {
  struct Row {
    const char* value;
    bool gzip;
  };
  const Row rows[] = {
      {"", false},
      {"gzip", true},
      {"gzip, deflate, br", true},
      {"br, deflate", false},
      {"GZip", true},
      {"x-gzip", true},
      {"gzipped", false},
      {"gzip;q=0", false},
      {"gzip; q=0.000", false},
      {"gzip;q=0.5", true},
      {"deflate, gzip;q=0, br", false},
      {"*", true},
      {"*;q=0", false},
      {"gzip;q=0, *", false},
      {"br;q=0, *;q=0.1", true},
      {" gzip ;Q=1 ", true},
  };
  for (const Row& row : rows) EXPECT_EQ(acceptsGzip(row.value), row.gzip) << row.value;
}

TEST(EmbeddedTree, CarriesThePageFilesUnderTheirUrlPaths) {
  auto tree = embeddedWebTree();
  ASSERT_FALSE(tree.empty());
  const WebFile* rules = resolveTarget(tree, "/assets/js/fortress.js");
  ASSERT_NE(rules, nullptr);
  EXPECT_FALSE(rules->bytes.empty());
  for (const WebFile& file : tree) EXPECT_EQ(file.path.front(), '/') << file.path;
}

TEST(EmbeddedTree, CarriesTheScriptsAsAscii) {
  for (const WebFile& file : embeddedWebTree()) {
    if (!file.path.ends_with(".js")) continue;
    auto wide = std::find_if(file.bytes.begin(), file.bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    EXPECT_EQ(wide, file.bytes.end()) << file.path;
  }
  const WebFile* rules = resolveTarget(embeddedWebTree(), "/assets/js/fortress.js");
  ASSERT_NE(rules, nullptr);
  EXPECT_NE(rules->bytes.find("'Eine zweite Burg gr\\u00fcnden'"), std::string_view::npos);
}

TEST(EmbeddedTree, CarriesGzipCopiesOfTheTextFilesOnly) {
  for (const WebFile& file : embeddedWebTree()) {
    bool text = file.path.ends_with(".js") || file.path.ends_with(".css") || file.path.ends_with(".html");
    if (text && file.bytes.size() > 4096) EXPECT_FALSE(file.gzip.empty()) << file.path;
    if (file.path.ends_with(".png") || file.path.ends_with(".woff2")) EXPECT_TRUE(file.gzip.empty()) << file.path;
    if (!file.gzip.empty()) {
      EXPECT_LT(file.gzip.size(), file.bytes.size()) << file.path;
      EXPECT_EQ(gunzip(file.gzip), file.bytes) << file.path;
    }
  }
}

TEST(PageServerAfterSent, RunsOnceAFileHasGoneOutAndNotForOtherAnswers) {
  std::promise<void> sent;
  std::atomic<int> calls{0};
  auto started = PageServer::start(kTree, {}, [&] {
    if (calls.fetch_add(1) == 0) sent.set_value();
  });
  ASSERT_TRUE(started.ok()) << started.error().message;
  int port = portOf(*started.value());
  EXPECT_EQ(rawGet(port, "/nothing-here").status, 404);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(rawGet(port, "/app.js").body, "console.log('driver');");
  ASSERT_EQ(sent.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(calls, 1);
}

class PageServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = PageServer::start(kTree);
    ASSERT_TRUE(started.ok()) << started.error().message;
    server = std::move(started.value());
    port = portOf(*server);
  }
  std::unique_ptr<PageServer> server;
  int port = 0;
};

TEST_F(PageServerTest, ListensOnLoopbackWithASystemChosenPort) {
  EXPECT_EQ(server->address().rfind("127.0.0.1:", 0), 0u);
  EXPECT_GT(port, 0);
  auto second = PageServer::start(kTree);
  ASSERT_TRUE(second.ok());
  EXPECT_NE(second.value()->address(), server->address());
}

TEST_F(PageServerTest, ServesEachFileWithItsTypeAndTheTwoHeaders) {
  struct Row {
    const char* path;
    const char* type;
  };
  const Row rows[] = {
      {"/app.html", "text/html; charset=utf-8"},
      {"/app.js", "text/javascript; charset=utf-8"},
      {"/assets/css/main.css", "text/css; charset=utf-8"},
      {"/assets/fonts/jetbrains-mono-latin-400-normal.woff2", "font/woff2"},
      {"/assets/fonts/OFL.txt", "text/plain; charset=utf-8"},
  };
  for (const Row& row : rows) {
    test::HttpAnswer answer = rawGet(port, row.path);
    EXPECT_EQ(answer.status, 200) << row.path;
    EXPECT_EQ(answer.header("Content-Type"), row.type) << row.path;
    EXPECT_EQ(answer.header("Cache-Control"), "no-store") << row.path;
    EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff") << row.path;
    EXPECT_EQ(answer.body, resolveTarget(kTree, row.path)->bytes) << row.path;
  }
}

// The page's own scripts travel as the gzip copy to a client that takes gzip,
// and as they are to any other.
TEST(PageServerGzip, SendsTheGzipCopyOnlyWhereItIsAccepted) {
  auto started = PageServer::start(embeddedWebTree());
  ASSERT_TRUE(started.ok()) << started.error().message;
  int port = portOf(*started.value());
  const WebFile* rules = resolveTarget(embeddedWebTree(), "/assets/js/fortress.js");
  ASSERT_NE(rules, nullptr);
  auto get = [&](const std::string& target, const std::string& accept, const std::string& method = "GET") {
    return rawGet(port, target, method, "Accept-Encoding: " + accept + "\r\n");
  };

  test::HttpAnswer packed = get("/assets/js/fortress.js", "gzip, deflate, br");
  EXPECT_EQ(packed.status, 200);
  EXPECT_EQ(packed.header("Content-Encoding"), "gzip");
  EXPECT_EQ(packed.header("Vary"), "Accept-Encoding");
  EXPECT_EQ(packed.header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(packed.header("Cache-Control"), "no-store");
  EXPECT_EQ(packed.header("Content-Length"), std::to_string(rules->gzip.size()));
  EXPECT_EQ(gunzip(packed.body), rules->bytes);

  for (const char* accept : {"br", "gzip;q=0", "identity"}) {
    test::HttpAnswer plain = get("/assets/js/fortress.js", accept);
    EXPECT_EQ(plain.header("Content-Encoding"), "") << accept;
    EXPECT_EQ(plain.header("Vary"), "Accept-Encoding") << accept;
    EXPECT_EQ(plain.body, rules->bytes) << accept;
  }

  test::HttpAnswer head = get("/assets/js/fortress.js", "gzip", "HEAD");
  EXPECT_EQ(head.header("Content-Encoding"), "gzip");
  EXPECT_EQ(head.header("Content-Length"), std::to_string(rules->gzip.size()));
  EXPECT_EQ(head.body, "");

  const WebFile* font = resolveTarget(embeddedWebTree(), "/assets/fonts/jetbrains-mono-latin-400-normal.woff2");
  ASSERT_NE(font, nullptr);
  test::HttpAnswer woff = get(std::string(font->path), "gzip");
  EXPECT_EQ(woff.header("Content-Encoding"), "");
  EXPECT_EQ(woff.body, font->bytes);
}

TEST_F(PageServerTest, HeadAnswersWithoutABody) {
  test::HttpAnswer answer = rawGet(port, "/app.js", "HEAD");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(answer.body, "");
}

TEST_F(PageServerTest, OtherMethodsAreRefused) {
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "PATCH"}) {
    test::HttpAnswer answer = rawRequest(
        port, std::string(method) + " /app.html HTTP/1.1\r\nHost: " + test::hostOf(port) + "\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi");
    EXPECT_EQ(answer.status, 405) << method;
    EXPECT_EQ(answer.header("Allow"), "GET, HEAD") << method;
    EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff") << method;
    EXPECT_EQ(answer.body.find("doctype"), std::string::npos) << method;
  }
}

TEST_F(PageServerTest, PathsOutsideTheTreeAnswer404AndNoFileBytes) {
  const std::vector<std::string> targets = {
      "/",
      "/missing.html",
      "/assets/",
      "/../../../../etc/passwd",
      "/assets/../app.html",
      "/%2e%2e/%2e%2e/etc/passwd",
      "/assets/%2e%2e/app.html",
      "/assets%2fjs%2ffortress.js",
      "/assets%2Fcss%2Fmain.css",
      "/..%2f..%2fetc%2fpasswd",
      "/assets\\css\\main.css",
      "/..\\..\\etc\\passwd",
      "/app.html%00",
      "/app.html%00.txt",
      "/" + std::string(4000, 'a'),
      "/assets/" + std::string(6000, 'b') + "/../../app.html",
  };
  for (const std::string& target : targets) {
    test::HttpAnswer answer = rawGet(port, target);
    EXPECT_EQ(answer.status, 404) << target.substr(0, 60);
    EXPECT_EQ(answer.header("Cache-Control"), "no-store");
    EXPECT_EQ(answer.body.find("root:"), std::string::npos);
    for (const WebFile& file : kTree) EXPECT_EQ(answer.body.find(file.bytes), std::string::npos) << target.substr(0, 60);
  }
}

TEST_F(PageServerTest, ARawNulInTheRequestLineServesNothing) {
  test::HttpAnswer answer = rawGet(port, std::string("/app.html\0/../etc/passwd", 24));
  EXPECT_NE(answer.status, 200);
  EXPECT_EQ(answer.body.find("doctype"), std::string::npos);
  EXPECT_EQ(answer.body.find("root:"), std::string::npos);
}

TEST_F(PageServerTest, AnOverlongRequestLineServesNothing) {
  test::HttpAnswer answer = rawGet(port, "/app.html?" + std::string(20000, 'q'));
  EXPECT_NE(answer.status, 200);
  EXPECT_EQ(answer.body.find("doctype"), std::string::npos);
}

}  // namespace
}  // namespace cm

namespace cm {
namespace {

using test::connectTo;
using test::hostOf;
using test::parseAnswer;
using test::readToEnd;

// Sends the bytes on a fresh connection and reads the answer until the server
// closes; the request's own end is left open, as a slow or hostile client would.
test::HttpAnswer answerTo(int port, const std::string& request, bool* timedOut = nullptr) {
  int fd = connectTo(port);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string text = readToEnd(fd, timedOut);
  ::close(fd);
  return parseAnswer(text);
}

TEST_F(PageServerTest, RawRequestsOutsideWhatThePageSendsAreRefusedAtOnce) {
  // Complete requests ask to close, so every answer ends with the connection.
  const std::string host = "Host: " + hostOf(port) + "\r\nConnection: close\r\n";
  const std::string close = "Connection: close\r\n";
  struct Row {
    const char* name;
    std::string request;
    int status;
  };
  std::string manyHeaders;
  for (int i = 0; i < 2000; ++i) manyHeaders += "X-" + std::to_string(i) + ": b\r\n";
  const Row rows[] = {
      {"the page's own request", "GET /app.html HTTP/1.1\r\n" + host + "\r\n", 200},
      {"another site's name (DNS rebinding)", "GET /app.html HTTP/1.1\r\nHost: evil.example:" + std::to_string(port) + "\r\n" + close + "\r\n", 421},
      {"localhost instead of the address", "GET /app.html HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n" + close + "\r\n", 421},
      {"the address without the port", "GET /app.html HTTP/1.1\r\nHost: 127.0.0.1\r\n" + close + "\r\n", 421},
      {"no Host at all", "GET /app.html HTTP/1.1\r\n" + close + "\r\n", 400},
      {"a wrong Host on another method", "POST /app.html HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 2\r\n\r\nhi", 421},
      {"a request line over the limit, never ended", "GET /" + std::string(9000, 'a'), 414},
      {"a request line over the limit", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
      {"one header over the limit, never ended", "GET /app.html HTTP/1.1\r\n" + host + "X-Big: " + std::string(20000, 'h'), 431},
      {"many small headers", "GET /app.html HTTP/1.1\r\n" + host + manyHeaders + "\r\n", 431},
      {"a 1 GB body announced", "POST /app.html HTTP/1.1\r\n" + host + "Content-Length: 1000000000\r\n\r\nabc", 413},
      {"a GET announcing a body", "GET /app.html HTTP/1.1\r\n" + host + "Content-Length: 999999999999\r\n\r\n", 413},
      {"a body of unknown length", "POST /app.html HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello", 413},
      {"a malformed length", "POST /app.html HTTP/1.1\r\n" + host + "Content-Length: 12x\r\n\r\n", 413},
      {"a small body on another method", "POST /app.html HTTP/1.1\r\n" + host + "Content-Length: 2\r\n\r\nhi", 405},
  };
  for (const Row& row : rows) {
    bool timedOut = false;
    test::HttpAnswer answer = answerTo(port, row.request, &timedOut);
    EXPECT_EQ(answer.status, row.status) << row.name;
    EXPECT_FALSE(timedOut) << row.name << ": the server kept the connection open";
    if (row.status != 200) EXPECT_EQ(answer.body.find("doctype"), std::string::npos) << row.name;
    EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff") << row.name;
  }
}

TEST_F(PageServerTest, SlowSendersDoNotKeepThePageWaiting) {
  // Each holds a connection with a head that never ends, a header line now and then.
  std::vector<int> slow;
  for (int i = 0; i < 40; ++i) {
    int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    std::string start = "GET /app.html HTTP/1.1\r\nHost: " + hostOf(port) + "\r\nX-Slow: 1\r\n";
    ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  // A server that made the page wait behind them would not answer within
  // the read time-out of this connection.
  int fd = connectTo(port, 2);
  std::string get = "GET /app.js HTTP/1.1\r\nHost: " + hostOf(port) + "\r\nConnection: close\r\n\r\n";
  ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
  test::HttpAnswer answer = parseAnswer(readToEnd(fd));
  ::close(fd);
  EXPECT_EQ(answer.status, 200);
  for (int s : slow) ::close(s);
}

struct ShortLimits : ::testing::Test {
  void start(PageServerLimits limits) {
    auto started = PageServer::start(kTree, limits);
    ASSERT_TRUE(started.ok()) << started.error().message;
    server = std::move(started.value());
    port = portOf(*server);
  }
  std::unique_ptr<PageServer> server;
  int port = 0;
};

TEST_F(ShortLimits, AHeadThatTricklesInIsCutOffAtItsDeadline) {
  PageServerLimits limits;
  limits.headTime = std::chrono::milliseconds(300);
  start(limits);
  int fd = connectTo(port, 5);
  std::string part = "GET /app.html HTTP/1.1\r\nHost: " + hostOf(port) + "\r\n";
  ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
  bool timedOut = false;
  test::HttpAnswer answer = parseAnswer(readToEnd(fd, &timedOut));
  ::close(fd);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(answer.status, 408);
}

TEST_F(ShortLimits, AnIdleKeptAliveConnectionIsClosed) {
  PageServerLimits limits;
  limits.idleTime = std::chrono::milliseconds(200);
  start(limits);
  int fd = connectTo(port, 5);
  std::string get = "GET /app.css HTTP/1.1\r\nHost: " + hostOf(port) + "\r\n\r\n";
  ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
  bool timedOut = false;
  test::HttpAnswer answer = parseAnswer(readToEnd(fd, &timedOut));
  ::close(fd);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "body{}");
  EXPECT_FALSE(timedOut) << "the idle connection stayed open";
}

TEST_F(ShortLimits, ConnectionsThatOnlyWaitGiveTheirThreadsUpWhenThePageNeedsOne) {
  struct Row {
    const char* name;
    bool askFirst;  // kept alive after one answer, or connected and silent
  };
  for (const Row& row : {Row{"kept-alive connections", true}, Row{"silent new connections", false}}) {
    PageServerLimits limits;
    limits.workers = 4;
    limits.headTime = std::chrono::seconds(60);
    limits.idleTime = std::chrono::seconds(60);
    start(limits);
    std::string get = "GET /app.css HTTP/1.1\r\nHost: " + hostOf(port) + "\r\n\r\n";
    std::vector<int> holders;
    for (int i = 0; i < 6; ++i) {
      int fd = connectTo(port, 30);
      ASSERT_GE(fd, 0);
      if (row.askFirst && i < 4) {
        ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
        char first[64];
        ASSERT_GT(::recv(fd, first, sizeof first, 0), 0) << row.name;
      }
      holders.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Without shedding, this waits for a minute behind the holders.
    int page = connectTo(port, 10);
    std::string last = "GET /app.js HTTP/1.1\r\nHost: " + hostOf(port) + "\r\nConnection: close\r\n\r\n";
    ::send(page, last.data(), last.size(), MSG_NOSIGNAL);
    bool timedOut = false;
    test::HttpAnswer answer = parseAnswer(readToEnd(page, &timedOut));
    ::close(page);
    EXPECT_FALSE(timedOut) << row.name;
    EXPECT_EQ(answer.status, 200) << row.name;
    for (int fd : holders) ::close(fd);
    server.reset();
  }
}

TEST_F(ShortLimits, EndingTheServerDoesNotWaitForItsClients) {
  PageServerLimits limits;
  limits.headTime = std::chrono::seconds(60);
  limits.idleTime = std::chrono::seconds(60);
  start(limits);
  int idle = connectTo(port, 30);
  std::string get = "GET /app.css HTTP/1.1\r\nHost: " + hostOf(port) + "\r\n\r\n";
  ::send(idle, get.data(), get.size(), MSG_NOSIGNAL);
  char first[64];
  ASSERT_GT(::recv(idle, first, sizeof first, 0), 0);
  int trickling = connectTo(port, 30);
  ::send(trickling, "GET /", 5, MSG_NOSIGNAL);

  // Waiting for either client would take a minute.
  auto ended = std::async(std::launch::async, [this] { server.reset(); });
  EXPECT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  bool timedOut = false;
  readToEnd(trickling, &timedOut);
  EXPECT_FALSE(timedOut) << "the trickling client was not let go";
  ::close(idle);
  ::close(trickling);
}

}  // namespace
}  // namespace cm
