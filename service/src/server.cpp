#include "server.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>

#include "board_json.h"
#include "http_front.h"
#include "key_hash.h"
#include "request_limits.h"
#include "work_queue.h"

namespace board {

namespace {

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

HttpAnswer answer(int status, const std::string& body) { return HttpAnswer{status, body, {}}; }

HttpAnswer answer(const Outcome& out) {
  return answer(out.status, out.ok() ? std::string(R"({"ok":true})") : errorJson(out.error));
}

std::string statusText(int status) {
  switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 408: return "request timed out";
    case 413: return "request body too large (16 KiB at most)";
    case 415: return "the body must be application/json";
    case 429: return "too many requests, try later";
    case 431: return "request head too large (16 KiB at most)";
    default: return status >= 500 ? "server error" : "request refused";
  }
}

bool isJsonType(const std::string& header) {
  std::string type = header.substr(0, header.find(';'));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type == "application/json";
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return in.good() || in.eof();
}

}  // namespace

struct BoardServer::Impl {
  Impl(Store& s, Limits& l, const Options& o) : store(s), limits(l), options(o) {}
  // No request comes in once the front is gone; then the last build ends.
  ~Impl() {
    front.reset();
    builder.stop();
  }

  Store& store;
  Limits& limits;
  Options options;
  std::unique_ptr<HttpFront> front;

  std::mutex cacheMu;
  std::shared_ptr<const std::string> cached;
  std::chrono::steady_clock::time_point cachedAt;
  bool building = false;
  WorkQueue builder{1};

  bool limited(Limit which, const std::string& name) { return options.limits && !limits.take(which, name); }

  // Method, route, content type and the address's limit, all before the body is read.
  std::optional<HttpAnswer> screen(const HttpRequest& req) {
    const std::string& path = req.path;
    bool known = path == "/board" || path == "/report" || path == "/delete";
    if (!known) return answer(404, errorJson(statusText(404)));
    const char* method = path == "/board" ? "GET" : "POST";
    if (req.method != method) {
      HttpAnswer a = answer(405, errorJson(statusText(405)));
      a.headers.emplace_back("Allow", method);
      return a;
    }
    if (path != "/board" && !isJsonType(req.contentType)) return answer(415, errorJson(statusText(415)));
    Limit which = path == "/board"    ? Limit::addressBoards
                  : path == "/report" ? Limit::addressReports
                                      : Limit::addressDeletes;
    if (limited(which, req.address)) return answer(429, errorJson(statusText(429)));
    return std::nullopt;
  }

  // The cached board. A stale one is still answered while a thread of its
  // own builds the next, so no request waits for the rankings' queries; only
  // the very first board is built while its request waits.
  std::shared_ptr<const std::string> boardText() {
    auto now = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(cacheMu);
      bool fresh = cached && now - cachedAt < std::chrono::seconds(options.cacheSeconds);
      if (fresh || (cached && building)) return cached;
      building = true;
      if (cached && options.cacheSeconds > 0 && builder.post([this, now] { build(now); })) return cached;
    }
    build(now);
    std::lock_guard lock(cacheMu);
    return cached;
  }

  void build(std::chrono::steady_clock::time_point now) {
    Board b;
    bool ok = store.board(nowMs(), b);
    std::lock_guard lock(cacheMu);
    building = false;
    if (ok) {
      cached = std::make_shared<const std::string>(boardJson(b));
      cachedAt = now;
    }
  }

  HttpAnswer onBoard() {
    auto text = boardText();
    if (text) return answer(200, *text);
    return answer(503, errorJson("the board is busy, try again later"));
  }

  HttpAnswer onReport(const HttpRequest& req) {
    std::int64_t now = nowMs();
    auto parsed = parseReport(req.body, now);
    if (auto* refused = std::get_if<Outcome>(&parsed)) return answer(*refused);
    const Report& r = std::get<Report>(parsed);
    if (limited(Limit::keyReports, keyHash(r.key))) {
      return answer(refuse(429, "one report a minute is enough, try later"));
    }
    const std::string& from = req.address;
    bool mayCreate = !options.limits || limits.has(Limit::addressNewKeys, from);
    bool created = false;
    Outcome out = store.report(r, now, mayCreate, created);
    if (created && options.limits) limits.take(Limit::addressNewKeys, from);
    return answer(out);
  }

  HttpAnswer onDelete(const HttpRequest& req) {
    auto parsed = parseDelete(req.body);
    if (auto* refused = std::get_if<Outcome>(&parsed)) return answer(*refused);
    return answer(store.remove(std::get<std::string>(parsed), nowMs()));
  }

  HttpAnswer handle(const HttpRequest& req) {
    try {
      if (req.path == "/board") return onBoard();
      if (req.path == "/report") return onReport(req);
      return onDelete(req);
    } catch (const std::exception&) {
      return answer(500, errorJson(statusText(500)));
    }
  }

  bool setUp(std::string& error) {
    FrontSettings s;
    s.host = options.host;
    s.port = options.port;
    s.threads = options.threads;
    s.workers = options.workers;
    s.connectionsPerAddress = options.connectionsPerAddress;
    s.accessLog = options.accessLog;
    s.trustForwardedFor = options.forwardedFor;
    if (!options.cert.empty() && (!readFile(options.cert, s.certPem) || !readFile(options.key, s.keyPem))) {
      error = "cannot read the certificate and key";
      return false;
    }
    front = std::make_unique<HttpFront>(
        s, [this](const HttpRequest& req) { return screen(req); },
        [this](const HttpRequest& req) { return handle(req); },
        [](int status) { return errorJson(statusText(status)); });
    return true;
  }
};

BoardServer::BoardServer(Store& store, Limits& limits, const Options& options)
    : impl_(std::make_unique<Impl>(store, limits, options)) {}

BoardServer::~BoardServer() = default;

int BoardServer::bind(std::string& error) {
  if (!impl_->setUp(error)) return -1;
  return impl_->front->start(error);
}

void BoardServer::run() { impl_->front->run(); }

void BoardServer::stop() { impl_->front->stop(); }

}  // namespace board
