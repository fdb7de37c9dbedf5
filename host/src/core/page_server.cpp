// httplib stays inside this file: X11 headers define Success, which breaks it.
#include "core/page_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "core/page_connection.h"

namespace cm {

namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";
constexpr int kRequestsPerConnection = 100;

// The head read ahead by PageConnection, handed to httplib to parse and
// answer. It ends with the head: the server never reads a request body.
class HeadStream final : public httplib::Stream {
 public:
  HeadStream(PageConnection& connection, PageConnection::Clock::time_point writeDeadline)
      : connection_(connection), head_(connection.head()), deadline_(writeDeadline) {}

  bool is_readable() const override { return at_ < head_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    size_t n = std::min(size, head_.size() - at_);
    std::memcpy(ptr, head_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override { return connection_.send(ptr, size, deadline_); }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
  socket_t socket() const override { return connection_.fd(); }

 private:
  void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_in addr{};
    socklen_t size = sizeof addr;
    char text[INET_ADDRSTRLEN] = "";
    if (get(connection_.fd(), reinterpret_cast<sockaddr*>(&addr), &size) == 0 && addr.sin_family == AF_INET) {
      ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
      port = ntohs(addr.sin_port);
    }
    ip = text;
  }

  PageConnection& connection_;
  std::string_view head_;
  size_t at_ = 0;
  PageConnection::Clock::time_point deadline_;
};

// Serves each connection on an idle thread, or on a new one while there are
// fewer than max; only beyond that does a connection wait in line. Clients
// that trickle their requests in therefore do not keep the page waiting. When
// a connection has to wait, onShort is told, so that connections which only
// wait for a request give their threads up.
class ElasticPool final : public httplib::TaskQueue {
 public:
  ElasticPool(std::size_t max, std::function<void()> onShort) : max_(max), onShort_(std::move(onShort)) {}

  void enqueue(std::function<void()> fn) override {
    bool waits;
    {
      std::lock_guard lock(mu_);
      jobs_.push_back(std::move(fn));
      if (jobs_.size() > idle_ && threads_.size() < max_) threads_.emplace_back([this] { work(); });
      waits = jobs_.size() > idle_ && threads_.size() >= max_;
      ready_.notify_one();
    }
    if (waits) onShort_();
  }

  // True while a connection waits in line for a thread.
  bool waitingInLine() {
    std::lock_guard lock(mu_);
    return jobs_.size() > idle_;
  }

  void shutdown() override {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

 private:
  void work() {
    std::unique_lock lock(mu_);
    for (;;) {
      ++idle_;
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::size_t max_;
  std::function<void()> onShort_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// The connections that hold a thread only to wait for their next request.
// When threads run short they are ended first: a kept-alive connection at
// once, a new one once it has sent nothing for a moment (the page sends its
// request as soon as it connects).
class Waiting {
 public:
  using Clock = PageConnection::Clock;
  static constexpr auto kNewGrace = std::chrono::milliseconds(20);

  void add(int fd, bool fresh) {
    std::lock_guard lock(mu_);
    since_[fd] = fresh ? Clock::now() + kNewGrace : Clock::now();
  }
  void remove(int fd) {
    std::lock_guard lock(mu_);
    since_.erase(fd);
  }
  // Ends the waits (the connection reads its end at once); the socket itself
  // is closed by its own thread, after remove(), so no other file is hit.
  void shed() {
    std::lock_guard lock(mu_);
    Clock::time_point now = Clock::now();
    for (const auto& [fd, from] : since_)
      if (from <= now) ::shutdown(fd, SHUT_RD);
  }

 private:
  std::mutex mu_;
  std::unordered_map<int, Clock::time_point> since_;
};

// httplib's server with the reading of each request head taken over: limits
// and deadlines are checked as the bytes arrive, before anything is buffered
// beyond them, and every wait ends when the server stops.
class GuardedServer final : public httplib::Server {
 public:
  GuardedServer(const PageServerLimits& limits, int stopFd) : limits_(limits), stopFd_(stopFd) {
    new_task_queue = [this] {
      pool_ = new ElasticPool(limits_.workers, [this] { waiting_.shed(); });
      return pool_;
    };
  }

  // httplib listens with a backlog of 5: a burst of connections beyond that
  // waits a second for the retried handshake. Listening again widens it.
  void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    PageConnection connection(sock, stopFd_);
    serve(connection);
    return true;
  }

  void serve(PageConnection& connection) {
    using Clock = PageConnection::Clock;
    for (int n = 0; n < kRequestsPerConnection; ++n) {
      // While others wait in line, a kept-alive connection gives its thread up.
      if (n > 0 && pool_->waitingInLine()) return;
      waiting_.add(connection.fd(), n == 0);
      bool request = connection.awaitRequest(n == 0 ? limits_.headTime : limits_.idleTime);
      waiting_.remove(connection.fd());
      if (!request) return;
      Clock::time_point headDeadline = Clock::now() + limits_.headTime;
      Clock::time_point writeDeadline = headDeadline + limits_.writeTime;
      switch (connection.readHead(limits_.head, headDeadline)) {
        case PageConnection::Head::Complete: break;
        case PageConnection::Head::LineTooLong: return connection.sendStatus(414, writeDeadline);
        case PageConnection::Head::HeadTooLarge: return connection.sendStatus(431, writeDeadline);
        case PageConnection::Head::TimedOut: return connection.sendStatus(408, writeDeadline);
        case PageConnection::Head::Closed: return;
      }
      std::optional<std::uint64_t> body = announcedBodyLength(connection.head());
      if (!body || *body > limits_.body) return connection.sendStatus(413, writeDeadline);
      // A request with a body is answered without reading it, so nothing more
      // can be read from that connection. A client that asked to close gets
      // its close even when httplib cannot parse the request.
      bool last = *body > 0 || n + 1 == kRequestsPerConnection || headerIs(connection.head(), "Connection", "close");
      bool closed = false;
      HeadStream stream(connection, Clock::now() + limits_.writeTime);
      if (!process_request(stream, last, closed, nullptr) || closed || last) return;
      connection.consumeHead();
    }
  }

  PageServerLimits limits_;
  int stopFd_;
  ElasticPool* pool_ = nullptr;  // made and owned by httplib before any connection
  Waiting waiting_;
};

httplib::Server::HandlerResponse answer(std::span<const WebFile> tree, const std::string& host,
                                        const std::function<void()>& afterSent, const httplib::Request& req,
                                        httplib::Response& res) {
  // A page of another site that reaches this port under its own name (DNS
  // rebinding) sends its own name as Host.
  if (req.get_header_value("Host") != host) {
    res.status = req.has_header("Host") ? 421 : 400;
    res.set_content("wrong host\n", kTextType);
    return httplib::Server::HandlerResponse::Handled;
  }
  if (req.method != "GET" && req.method != "HEAD") {
    res.status = 405;
    res.set_header("Allow", "GET, HEAD");
    res.set_content("method not allowed\n", kTextType);
    return httplib::Server::HandlerResponse::Handled;
  }
  const WebFile* file = resolveTarget(tree, req.target);
  if (!file) {
    res.status = 404;
    res.set_content("not found\n", kTextType);
    return httplib::Server::HandlerResponse::Handled;
  }
  // The gzip copy made at build time goes to clients that take it. Either copy
  // goes out through a sized provider, which httplib sends as it is: given
  // the bytes as content, it would compress every text file again at each
  // request.
  bool gzip = !file->gzip.empty() && acceptsGzip(req.get_header_value("Accept-Encoding"));
  std::string_view bytes = gzip ? file->gzip : file->bytes;
  if (!file->gzip.empty()) res.set_header("Vary", "Accept-Encoding");
  if (gzip) res.set_header("Content-Encoding", "gzip");
  res.status = 200;
  res.set_content_provider(bytes.size(), std::string(contentTypeFor(file->path)),
                           [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                             return sink.write(bytes.data() + offset, length);
                           },
                           [afterSent](bool) {
                             if (afterSent) afterSent();
                           });
  return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

struct PageServer::Impl {
  Impl(const PageServerLimits& limits) : stopFd(::eventfd(0, EFD_CLOEXEC)), server(limits, stopFd) {}
  ~Impl() { ::close(stopFd); }
  int stopFd;
  GuardedServer server;
  std::thread thread;
  std::atomic<bool> ended{false};
  int port = 0;
};

PageServer::PageServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PageServer::~PageServer() {
  // Wakes every connection that waits for a client; they end at once.
  std::uint64_t one = 1;
  (void)!::write(impl_->stopFd, &one, sizeof one);
  // stop() only reaches a server that is already listening.
  while (!impl_->server.is_running() && !impl_->ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string PageServer::address() const { return "127.0.0.1:" + std::to_string(impl_->port); }

Result<std::unique_ptr<PageServer>> PageServer::start(std::span<const WebFile> tree, const PageServerLimits& limits,
                                                      std::function<void()> afterSent) {
  auto impl = std::make_unique<Impl>(limits);
  if (impl->stopFd < 0) return fail(std::string("cannot make the stop signal: ") + std::strerror(errno));
  GuardedServer& server = impl->server;
  server.set_default_headers({{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});
  server.set_payload_max_length(limits.body);
  // Headers and body go out in separate writes; without this, Nagle and
  // delayed acknowledgements hold every answer back by about 40 ms.
  server.set_tcp_nodelay(true);
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content("error " + std::to_string(res.status) + "\n", kTextType);
  });
  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return fail(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
  impl->port = port;
  server.widenBacklog();
  std::string host = "127.0.0.1:" + std::to_string(port);
  server.set_pre_routing_handler([tree, host, afterSent = std::move(afterSent)](const httplib::Request& req,
                                                                                httplib::Response& res) {
    return answer(tree, host, afterSent, req, res);
  });
  Impl* serving = impl.get();
  impl->thread = std::thread([serving] {
    serving->server.listen_after_bind();
    serving->ended = true;
  });
  return std::unique_ptr<PageServer>(new PageServer(std::move(impl)));
}

}  // namespace cm
