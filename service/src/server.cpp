#include "server.h"

#include <httplib.h>
#include <netinet/tcp.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sys/socket.h>

#include "board_json.h"
#include "key_hash.h"
#include "rate_limiter.h"

namespace board {

namespace {

constexpr size_t kBodyCap = 16 * 1024;
// A refused chunked body is still read to its end, up to this much, so that
// the connection stays usable for the client's next request.
constexpr size_t kDrainCap = 256 * 1024;
constexpr auto kBodyTime = std::chrono::seconds(5);
constexpr const char* kJson = "application/json; charset=utf-8";

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void answer(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, kJson);
}

void answer(httplib::Response& res, const Outcome& out) {
  answer(res, out.status, out.ok() ? std::string(R"({"ok":true})") : errorJson(out.error));
}

std::string statusText(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request timed out";
    case 411: return "send the body with a Content-Length";
    case 413: return "request body too large (16 KiB at most)";
    case 414: return "request address too long";
    case 415: return "the body must be application/json";
    case 429: return "too many requests, try later";
    default: return status >= 500 ? "server error" : "request refused";
  }
}

bool isJsonType(const std::string& header) {
  std::string type = header.substr(0, header.find(';'));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type == "application/json";
}

}  // namespace

struct BoardServer::Impl {
  Impl(Store& s, const Options& o)
      : store(s),
        options(o),
        perKey(1.0 / 60, 3),
        reportsPerAddress(2, 120),
        newKeysPerAddress(20.0 / 3600, 20),
        deletesPerAddress(10.0 / 3600, 10),
        boardsPerAddress(5, 100) {
    if (!o.cert.empty()) {
      server = std::make_unique<httplib::SSLServer>(o.cert.c_str(), o.key.c_str());
    } else {
      server = std::make_unique<httplib::Server>();
    }
  }

  Store& store;
  Options options;
  std::unique_ptr<httplib::Server> server;
  RateLimiter perKey, reportsPerAddress, newKeysPerAddress, deletesPerAddress, boardsPerAddress;

  std::mutex cacheMu;
  std::shared_ptr<const std::string> cached;
  std::chrono::steady_clock::time_point cachedAt;
  bool building = false;
  int listenFd = -1;

  std::string address(const httplib::Request& req) const {
    if (options.forwardedFor && req.has_header("X-Forwarded-For")) {
      std::string chain = req.get_header_value("X-Forwarded-For");
      size_t comma = chain.rfind(',');
      std::string last = chain.substr(comma == std::string::npos ? 0 : comma + 1);
      size_t start = last.find_first_not_of(' ');
      return start == std::string::npos ? req.remote_addr : last.substr(start);
    }
    return req.remote_addr;
  }

  bool limited(RateLimiter& limiter, const std::string& name) {
    return options.limits && !limiter.take(name, RateLimiter::Clock::now());
  }

  // Method, route, content type and the address's limit, all before the body is read.
  httplib::Server::HandlerResponse screen(const httplib::Request& req, httplib::Response& res) {
    using HR = httplib::Server::HandlerResponse;
    const std::string& path = req.path;
    bool known = path == "/board" || path == "/report" || path == "/delete";
    if (!known) {
      answer(res, 404, errorJson(statusText(404)));
      return HR::Handled;
    }
    const char* method = path == "/board" ? "GET" : "POST";
    if (req.method != method) {
      res.set_header("Allow", method);
      answer(res, 405, errorJson(statusText(405)));
      return HR::Handled;
    }
    if (path != "/board" && !isJsonType(req.get_header_value("Content-Type"))) {
      answer(res, 415, errorJson(statusText(415)));
      return HR::Handled;
    }
    RateLimiter& limiter =
        path == "/board" ? boardsPerAddress : path == "/report" ? reportsPerAddress : deletesPerAddress;
    if (limited(limiter, address(req))) {
      answer(res, 429, errorJson(statusText(429)));
      return HR::Handled;
    }
    return HR::Unhandled;
  }

  std::shared_ptr<const std::string> boardText() {
    auto now = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(cacheMu);
      bool fresh = cached && now - cachedAt < std::chrono::seconds(options.cacheSeconds);
      // While one request builds the next board the others keep the last one.
      if (fresh || (cached && building)) return cached;
      building = true;
    }
    Board b;
    bool ok = store.board(nowMs(), b);
    std::lock_guard lock(cacheMu);
    building = false;
    if (ok) {
      cached = std::make_shared<const std::string>(boardJson(b));
      cachedAt = now;
    }
    return cached;
  }

  void onBoard(httplib::Response& res) {
    auto text = boardText();
    if (text) {
      answer(res, 200, *text);
    } else {
      answer(res, 503, errorJson("the board is busy, try again later"));
    }
  }

  // Reads the body through the library's capped reader. The library refuses
  // a stated length over the cap (413) before reading; a chunked body has no
  // such check, so it is refused (411), but only after it is drained: the
  // library cannot close the connection, and the unread rest would be taken
  // for the next request. Slow senders are cut off after a few seconds.
  bool readBody(const httplib::Request& req, const httplib::ContentReader& read, std::string& body,
                httplib::Response& res) {
    bool chunked = req.has_header("Transfer-Encoding");
    auto deadline = std::chrono::steady_clock::now() + kBodyTime;
    size_t seen = 0;
    bool late = false;
    bool whole = read([&](const char* data, size_t size) {
      seen += size;
      late = std::chrono::steady_clock::now() > deadline;
      if (late || seen > (chunked ? kDrainCap : kBodyCap)) return false;
      if (!chunked) body.append(data, size);
      return true;
    });
    int status = chunked ? 411 : whole ? 200 : late ? 408 : res.status == 413 ? 413 : 400;
    if (status == 200) return true;
    answer(res, status, errorJson(statusText(status)));
    return false;
  }

  void onReport(const httplib::Request& req, const std::string& body, httplib::Response& res) {
    std::int64_t now = nowMs();
    auto parsed = parseReport(body, now);
    if (auto* refused = std::get_if<Outcome>(&parsed)) return answer(res, *refused);
    const Report& r = std::get<Report>(parsed);
    if (limited(perKey, keyHash(r.key))) {
      return answer(res, refuse(429, "one report a minute is enough, try later"));
    }
    std::string from = address(req);
    bool mayCreate = !options.limits || newKeysPerAddress.has(from, RateLimiter::Clock::now());
    bool created = false;
    Outcome out = store.report(r, now, mayCreate, created);
    if (created && options.limits) newKeysPerAddress.take(from, RateLimiter::Clock::now());
    answer(res, out);
  }

  void onDelete(const std::string& body, httplib::Response& res) {
    auto parsed = parseDelete(body);
    if (auto* refused = std::get_if<Outcome>(&parsed)) return answer(res, *refused);
    answer(res, store.remove(std::get<std::string>(parsed), nowMs()));
  }

  void setUp() {
    httplib::Server& s = *server;
    int threads = options.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // The library listens with a backlog of 5, which drops connections when a
    // hundred clients arrive at once; the socket is kept to listen again with
    // a deep backlog once bound.
    // Answers go out as headers and body in two writes; without TCP_NODELAY
    // the body waits for the peer's delayed ACK, some 40 ms per request.
    s.set_tcp_nodelay(true);
    s.set_socket_options([this](int fd) {
      int yes = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      listenFd = fd;
    });
    s.set_payload_max_length(kBodyCap);
    s.set_read_timeout(5, 0);
    s.set_write_timeout(5, 0);
    s.set_keep_alive_max_count(100);
    s.set_default_headers({{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}});
    s.set_pre_routing_handler([this](const auto& req, auto& res) { return screen(req, res); });
    s.Get("/board", [this](const auto&, auto& res) { onBoard(res); });
    s.Post("/report", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
      std::string body;
      if (readBody(req, read, body, res)) onReport(req, body, res);
    });
    s.Post("/delete", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
      std::string body;
      if (readBody(req, read, body, res)) onDelete(body, res);
    });
    s.set_error_handler([](const auto&, auto& res) {
      if (res.body.empty()) res.set_content(errorJson(statusText(res.status)), kJson);
    });
    s.set_exception_handler([](const auto&, auto& res, std::exception_ptr) {
      answer(res, 500, errorJson(statusText(500)));
    });
    if (options.accessLog) {
      // Method, path, status and address only: never keys or bodies.
      s.set_logger([this](const auto& req, const auto& res) {
        std::fprintf(stderr, "%s %s %d %s\n", req.method.c_str(), req.path.c_str(), res.status,
                     address(req).c_str());
      });
    }
  }
};

BoardServer::BoardServer(Store& store, const Options& options) : impl_(std::make_unique<Impl>(store, options)) {
  impl_->setUp();
}

BoardServer::~BoardServer() = default;

int BoardServer::bind(std::string& error) {
  httplib::Server& s = *impl_->server;
  if (!s.is_valid()) {
    error = "cannot use the certificate and key";
    return -1;
  }
  const Options& o = impl_->options;
  int port = o.port == 0 ? s.bind_to_any_port(o.host) : (s.bind_to_port(o.host, o.port) ? o.port : -1);
  if (port < 0) {
    error = "cannot listen on " + o.host + ":" + std::to_string(o.port);
    return -1;
  }
  if (impl_->listenFd >= 0) ::listen(impl_->listenFd, SOMAXCONN);
  return port;
}

void BoardServer::run() { impl_->server->listen_after_bind(); }

void BoardServer::stop() { impl_->server->stop(); }

}  // namespace board
