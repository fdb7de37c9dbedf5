#include "core/leaderboard.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "fake_platform.h"
#include "service_process.h"
#include "temp_dir.h"

namespace cm {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The page's answer for one request: waits for the task's dispatch, runs it
// as the UI loop would and returns the text handed to window.cmDone.
struct Page {
  test::FakePlatform platform;
  Log log;

  std::string answer(Leaderboard& board, const std::string& method, const std::string& path,
                     const std::string& body = "") {
    size_t before = platform.evals.size();
    board.request(42, method, path, body);
    for (int i = 0; i < 3000 && platform.evals.size() == before; ++i) {
      platform.runQueued();
      if (platform.evals.size() == before) std::this_thread::sleep_for(10ms);
    }
    if (platform.evals.size() != before + 1) return "<no answer>";
    std::string script = platform.evals.back();
    std::string prefix = "window.cmDone(42, ";
    EXPECT_EQ(script.rfind(prefix, 0), 0u) << script;
    return json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 1)).get<std::string>();
  }
};

json record(const std::string& text) { return json::parse(text, nullptr, false); }

// A certificate for localhost and 127.0.0.1, made with the openssl program.
struct Certificate {
  test::TempDir dir;
  std::string cert = (dir.path() / "cert.pem").string(), key = (dir.path() / "key.pem").string();
  bool made = false;
  explicit Certificate(const std::string& names = "DNS:localhost,IP:127.0.0.1") {
    std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=clackmoor-test -keyout " + key +
                      " -out " + cert + " -addext subjectAltName=" + names + " >/dev/null 2>&1";
    made = std::system(cmd.c_str()) == 0;
  }
};

std::string reportBody(const std::string& key) {
  using namespace std::chrono;
  auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  time_t t = now / 1000;
  char week[16];
  std::strftime(week, sizeof week, "%G-W%V", std::gmtime(&t));
  return json{{"key", key},         {"name", "Tester"},
              {"tier", 1},          {"maxWave", 3},
              {"fame", 0},          {"prestiges", 0},
              {"actions", 120},     {"week", {{"id", week}, {"actions", 120}, {"bosses", 0}}},
              {"relics", 0},        {"ach", json::array({"wave-1"})},
              {"version", "2"},     {"created", now - 600'000}}
      .dump();
}

TEST(BoardAddress, HttpsOrLoopbackOnly) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
    const char* prefix;
  } cases[] = {
      {"https://board.example.org", true, "board.example.org", 443, ""},
      {"https://board.example.org:8443/clackmoor/", true, "board.example.org", 8443, "/clackmoor"},
      {"http://127.0.0.1:8787", true, "127.0.0.1", 8787, ""},
      {"http://localhost:1", true, "localhost", 1, ""},
      {"http://[::1]:8787", true, "::1", 8787, ""},
      {"http://board.example.org", false, "", 0, ""},
      {"http://10.0.0.1:8787", false, "", 0, ""},
      {"ftp://board.example.org", false, "", 0, ""},
      {"https://user:pw@board.example.org", false, "", 0, ""},
      {"https://board.example.org/?x=1", false, "", 0, ""},
      {"https://board.example.org:0", false, "", 0, ""},
      {"https://board.example.org:99999", false, "", 0, ""},
      {"https://", false, "", 0, ""},
      {"https://bad host", false, "", 0, ""},
      {"none", false, "", 0, ""},
  };
  for (const auto& c : cases) {
    auto got = parseBoardAddress(c.text);
    ASSERT_EQ(got.ok(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(got.value().host, c.host) << c.text;
    EXPECT_EQ(got.value().port, c.port) << c.text;
    EXPECT_EQ(got.value().prefix, c.prefix) << c.text;
  }
}

TEST(Leaderboard, AnswerTexts) {
  EXPECT_EQ(answerText("/board", {200, R"({"players":1})", ""}), R"({"players":1})");
  EXPECT_EQ(answerText("/board", {500, R"({"error":"x"})", ""}), "{}");
  EXPECT_EQ(answerText("/board", {}), "{}");
  EXPECT_EQ(record(answerText("/report", {400, R"({"error":"bad name"})", ""})),
            (json{{"status", 400}, {"body", R"({"error":"bad name"})"}}));
  EXPECT_EQ(record(answerText("/delete", {})), (json{{"status", 0}, {"body", ""}}));
  // Bytes that are not UTF-8 still make a valid record.
  EXPECT_TRUE(record(answerText("/report", {500, "\xff\xfe", ""})).is_object());
}

// The real service over TLS with a certificate made for the test.
TEST(Leaderboard, TalksToTheRealServiceOverTls) {
  Certificate tls;
  ASSERT_TRUE(tls.made) << "openssl could not make a certificate";
  test::TempDir db;
  board::test::ServiceProcess service({"--db", (db.path() / "b.sqlite").string(), "--listen", "127.0.0.1:0",
                                       "--no-limits", "--board-cache", "0", "--cert", tls.cert, "--key", tls.key});
  ASSERT_NE(service.port(), 0);
  std::string port = std::to_string(service.port());
  Page page;
  LeaderboardSettings trusted{"https://localhost:" + port, {}};
  trusted.http.caFile = tls.cert;
  Leaderboard board(page.log, page.platform, BuildKind::Normal, trusted);

  std::string key = "00112233445566778899aabbccddeeff";
  EXPECT_EQ(record(page.answer(board, "POST", "/report", reportBody(key)))["status"], 200);
  json b = record(page.answer(board, "GET", "/board"));
  EXPECT_EQ(b["players"], 1);
  EXPECT_EQ(b["fame"][0]["name"], "Tester");
  json refused = record(page.answer(board, "POST", "/report", R"({"key":"nope"})"));
  EXPECT_EQ(refused["status"], 400);
  EXPECT_TRUE(record(refused["body"].get<std::string>())["error"].is_string());
  EXPECT_EQ(record(page.answer(board, "POST", "/delete", json{{"key", key}}.dump()))["status"], 200);
  EXPECT_EQ(record(page.answer(board, "GET", "/board"))["players"], 0);

  // The same service is refused when its certificate is not trusted or does
  // not name the host asked for.
  struct Case {
    const char* what;
    std::string address, ca;
  } distrust[] = {
      {"system certificates only", "https://localhost:" + port, ""},
      {"host not in the certificate", "https://127.0.0.2:" + port, tls.cert},
  };
  for (const auto& c : distrust) {
    Leaderboard wary(page.log, page.platform, BuildKind::Normal, {c.address, {10s, 256 * 1024, c.ca}});
    EXPECT_EQ(page.answer(wary, "GET", "/board"), "{}") << c.what;
    EXPECT_EQ(record(page.answer(wary, "POST", "/report", reportBody(key)))["status"], 0) << c.what;
  }
}

// A stand-in service on loopback answering as the test says.
struct FakeService {
  httplib::Server server;
  int port = 0;
  std::thread thread;
  std::atomic<int> requests{0};
  std::string userAgent, getType, postType;

  explicit FakeService(std::function<void(const httplib::Request&, httplib::Response&)> fn) {
    server.set_logger([this](const httplib::Request& req, const httplib::Response&) {
      ++requests;
      userAgent = req.get_header_value("User-Agent");
      (req.method == "GET" ? getType : postType) = req.has_header("Content-Type") ? req.get_header_value("Content-Type") : "-";
    });
    server.Get(".*", fn);
    server.Post(".*", fn);
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // A stop before the server runs would be lost and the join would wait forever.
    while (!server.is_running()) std::this_thread::sleep_for(1ms);
  }
  ~FakeService() {
    server.stop();
    thread.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
};

TEST(Leaderboard, OfflineAndOddAnswers) {
  Page page;
  FakeService fail500([](const auto&, auto& res) { res.status = 500; res.set_content(R"({"error":"down"})", "application/json"); });
  FakeService notJson([](const auto&, auto& res) { res.set_content("<html>proxy error</html>", "text/html"); });
  FakeService huge([](const auto&, auto& res) { res.set_content(std::string(300'000, 'x'), "application/json"); });
  FakeService redirect([](const auto&, auto& res) { res.set_redirect("http://127.0.0.1:1/board"); });
  FakeService slow([](const auto&, auto& res) {
    res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
      std::this_thread::sleep_for(200ms);  // a byte now and then: every read succeeds, the whole takes 20 s
      return offset < 100 && sink.write("{", 1);
    });
  });
  int closedPort = FakeService([](const auto&, auto&) {}).port;  // listening no more

  struct Case {
    const char* what;
    std::string address;
    std::string board;  // the answer of GET /board
    int reportStatus;
  } cases[] = {
      {"service down", "http://127.0.0.1:" + std::to_string(closedPort), "{}", 0},
      {"status 500", fail500.address(), "{}", 500},
      {"not JSON", notJson.address(), "<html>proxy error</html>", 200},
      {"redirect not followed", redirect.address(), "{}", 302},
      {"slower than the deadline", slow.address(), "{}", 0},
  };
  for (const auto& c : cases) {
    Leaderboard board(page.log, page.platform, BuildKind::Normal, {c.address, {1500ms, 256 * 1024, ""}});
    EXPECT_EQ(page.answer(board, "GET", "/board"), c.board) << c.what;
    EXPECT_EQ(record(page.answer(board, "POST", "/report", "{}"))["status"], c.reportStatus) << c.what;
  }
  Leaderboard capped(page.log, page.platform, BuildKind::Normal, {huge.address(), {10s, 1000, ""}});
  EXPECT_EQ(page.answer(capped, "GET", "/board"), std::string(1000, 'x'));
  EXPECT_EQ(record(page.answer(capped, "POST", "/report", "{}"))["body"], std::string(1000, 'x'));
}

TEST(Leaderboard, HeadersAndTestBuilds) {
  Page page;
  FakeService service([](const auto&, auto& res) { res.set_content(R"({"players":2})", "application/json"); });
  Leaderboard normal(page.log, page.platform, BuildKind::Normal, {service.address(), {}});
  page.answer(normal, "GET", "/board");
  page.answer(normal, "POST", "/report", "{}");
  EXPECT_EQ(service.getType, "-");
  EXPECT_EQ(service.postType, "application/json");
  EXPECT_EQ(service.userAgent.rfind("Clackmoor/1 (+", 0), 0u) << service.userAgent;

  Leaderboard test(page.log, page.platform, BuildKind::Test, {service.address(), {}});
  int before = service.requests;
  EXPECT_EQ(record(page.answer(test, "POST", "/report", "{}"))["status"], 0);
  EXPECT_EQ(record(page.answer(test, "POST", "/delete", "{}"))["status"], 0);
  EXPECT_EQ(service.requests, before) << "a test build sends no report or delete";
  EXPECT_EQ(page.answer(test, "GET", "/board"), R"({"players":2})");
}

TEST(Leaderboard, QuitDoesNotWaitForeverNorAnswerLate) {
  Page page;
  std::atomic<bool> release{false};
  FakeService stuck([&](const auto&, auto& res) {
    while (!release) std::this_thread::sleep_for(10ms);
    res.set_content("{}", "application/json");
  });
  {
    Leaderboard board(page.log, page.platform, BuildKind::Normal, {stuck.address(), {}});
    board.request(1, "GET", "/board", "");
    board.close(100ms);
  }
  release = true;
  // The request ends now; nothing of it may reach the page any more.
  std::this_thread::sleep_for(300ms);
  page.platform.runQueued();
  EXPECT_TRUE(page.platform.evals.empty());
}

}  // namespace
}  // namespace cm
