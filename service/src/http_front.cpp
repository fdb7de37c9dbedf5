#include "http_front.h"

#include "listen_socket.h"
#include "work_queue.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace board {

namespace {

using Clock = std::chrono::steady_clock;

// The memory of one connection: its read buffer, the parsed head and the
// answer's head. A head that does not fit is answered 431 by the library;
// heads between the cap and this size are answered 431 by the front.
constexpr size_t kConnectionMemory = 64 * 1024;
// Any connection silent this long is closed, also an idle keep-alive one.
constexpr unsigned kIdleSeconds = 10;

// Where a connection stands; the sweeper cuts off only those still waiting
// for a head or a body.
enum class Phase { head, body, answering, cut };

struct Conn {
  int fd = -1;
  Phase phase = Phase::head;
  Clock::time_point deadline;
  bool served = false;  // has answered a request before
};

struct Pending {
  HttpRequest req;
  Conn* conn = nullptr;
  Clock::time_point bodyDeadline;
  bool chunked = false;
  bool answered = false;
  std::optional<HttpAnswer> result;  // made by a worker
};

std::string peerAddress(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "";
  char text[INET6_ADDRSTRLEN] = "";
  const sockaddr* sa = info->client_addr;
  if (sa->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
  } else if (sa->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
  }
  return text;
}

std::string headerValue(MHD_Connection* c, const char* name) {
  const char* v = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
  return v ? v : "";
}

// The last address of an X-Forwarded-For chain: the one our proxy added.
std::string lastForwarded(const std::string& chain) {
  size_t comma = chain.rfind(',');
  std::string last = chain.substr(comma == std::string::npos ? 0 : comma + 1);
  size_t start = last.find_first_not_of(' ');
  size_t end = last.find_last_not_of(' ');
  return start == std::string::npos ? "" : last.substr(start, end - start + 1);
}

}  // namespace

struct HttpFront::Impl {
  FrontSettings settings;
  Screen screen;
  Handle handle;
  ErrorBody errorBody;
  MHD_Daemon* daemon = nullptr;
  int listenFd = -1;

  std::mutex mu;  // the connections and their phases
  std::unordered_set<Conn*> conns;
  std::condition_variable wake;
  bool stopping = false;
  std::thread sweeper;
  std::unique_ptr<WorkQueue> workers;

  bool tls() const { return !settings.certPem.empty(); }

  // Moves a connection to answering; false when the sweeper cut it off first.
  bool claim(Conn* conn) {
    std::lock_guard lock(mu);
    if (conn->phase == Phase::cut) return false;
    conn->phase = Phase::answering;
    return true;
  }

  MHD_Result send(MHD_Connection* c, Pending& p, const HttpAnswer& a) {
    if (p.conn && !claim(p.conn)) return MHD_NO;
    p.answered = true;
    MHD_Response* res =
        MHD_create_response_from_buffer(a.body.size(), const_cast<char*>(a.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!res) return MHD_NO;
    MHD_add_response_header(res, "Content-Type", "application/json; charset=utf-8");
    MHD_add_response_header(res, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(res, "Cache-Control", "no-store");
    for (const auto& [name, value] : a.headers) MHD_add_response_header(res, name.c_str(), value.c_str());
    MHD_Result out = MHD_queue_response(c, static_cast<unsigned>(a.status), res);
    MHD_destroy_response(res);
    logAnswer(p, a.status);
    return out;
  }

  // Method, path, status and the client's address only: never keys or bodies.
  void logAnswer(const Pending& p, int status) const {
    if (!settings.accessLog) return;
    std::fprintf(stderr, "%s %s %d %s\n", p.req.method.c_str(), p.req.path.c_str(), status, p.req.address.c_str());
  }

  // An answer written straight to the socket, for a connection about to be
  // shut while the library is still reading from it.
  std::string rawAnswer(int status) const {
    std::string body = errorBody(status);
    return "HTTP/1.1 " + std::to_string(status) + (status == 408 ? " Request Timeout" : " Content Too Large") +
           "\r\nConnection: close\r\nContent-Type: application/json; charset=utf-8\r\n"
           "X-Content-Type-Options: nosniff\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  // The library takes no answer once a body is being read, so a body over
  // the cap or late is answered beside it and the connection closed: the
  // rest of the body is never read, least of all as a next request.
  MHD_Result cutOff(Pending& p, int status) {
    if (!p.conn || !claim(p.conn)) return MHD_NO;
    if (!tls()) {
      std::string raw = rawAnswer(status);
      (void)::send(p.conn->fd, raw.data(), raw.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    logAnswer(p, status);
    return MHD_NO;
  }

  MHD_Result refuse(MHD_Connection* c, Pending& p, int status) {
    return send(c, p, HttpAnswer{status, errorBody(status), {}});
  }

  Pending* begin(MHD_Connection* c, const char* url, const char* method) {
    auto* p = new Pending;
    const MHD_ConnectionInfo* ctx = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    p->conn = ctx ? static_cast<Conn*>(ctx->socket_context) : nullptr;
    p->bodyDeadline = Clock::now() + settings.bodyTime;
    if (p->conn) {
      std::lock_guard lock(mu);
      if (p->conn->phase == Phase::head) {
        p->conn->phase = Phase::body;
        p->conn->deadline = p->bodyDeadline;
      }
    }
    p->req.method = method;
    p->req.path = url;
    p->req.address = peerAddress(c);
    if (settings.trustForwardedFor) {
      std::string forwarded = lastForwarded(headerValue(c, "X-Forwarded-For"));
      if (!forwarded.empty()) p->req.address = forwarded;
    }
    p->req.contentType = headerValue(c, "Content-Type");
    p->chunked = !headerValue(c, "Transfer-Encoding").empty();
    return p;
  }

  // Everything that can be refused before the body is read.
  MHD_Result onHead(MHD_Connection* c, Pending& p) {
    const MHD_ConnectionInfo* head = MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    if (head && head->header_size > settings.headCap) return refuse(c, p, 431);
    std::string length = headerValue(c, "Content-Length");
    // Both lengths at once is how a request is smuggled past a proxy that
    // reads the other one: refused, and the connection closed.
    if (p.chunked && !length.empty()) return refuse(c, p, 400);
    if (auto early = screen(p.req)) return send(c, p, *early);
    if (!p.chunked && !length.empty() && std::strtoull(length.c_str(), nullptr, 10) > settings.bodyCap) {
      return refuse(c, p, 413);
    }
    return MHD_YES;
  }

  // Called once the head is in, then for each piece of the body, then once more.
  MHD_Result onRequest(MHD_Connection* c, const char* url, const char* method, const char* data, size_t* size,
                       void** state) {
    auto* p = static_cast<Pending*>(*state);
    if (!p) {
      *state = p = begin(c, url, method);
      return onHead(c, *p);
    }
    if (p->answered) return MHD_NO;
    if (*size > 0) {
      if (Clock::now() > p->bodyDeadline) return cutOff(*p, 408);
      if (p->req.body.size() + *size > settings.bodyCap) return cutOff(*p, 413);
      p->req.body.append(data, *size);
      *size = 0;
      return MHD_YES;
    }
    return finish(c, *p);
  }

  // The whole request is in. A board comes from the cache and is answered at
  // once; a request with a body waits for the database on a worker, so the
  // event thread goes on serving its other connections meanwhile.
  MHD_Result finish(MHD_Connection* c, Pending& p) {
    if (p.result) return send(c, p, *p.result);
    if (Clock::now() > p.bodyDeadline) return refuse(c, p, 408);
    if (p.req.method == "GET") return send(c, p, handle(p.req));
    if (p.conn && !claim(p.conn)) return MHD_NO;
    MHD_suspend_connection(c);
    Pending* waiting = &p;
    bool queued = workers->post([this, c, waiting] {
      waiting->result = handle(waiting->req);
      MHD_resume_connection(c);
    });
    if (queued) return MHD_YES;
    MHD_resume_connection(c);
    return send(c, p, handle(p.req));
  }

  void onCompleted(void** state) {
    auto* p = static_cast<Pending*>(*state);
    if (!p) return;
    if (p->conn) {
      std::lock_guard lock(mu);
      if (p->conn->phase != Phase::cut) {
        p->conn->phase = Phase::head;
        p->conn->deadline = Clock::now() + settings.headTime;
        p->conn->served = true;
      }
    }
    delete p;
    *state = nullptr;
  }

  void onConnection(MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code) {
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* conn = new Conn;
      const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
      conn->fd = info ? info->connect_fd : -1;
      conn->deadline = Clock::now() + settings.headTime;
      std::lock_guard lock(mu);
      conns.insert(conn);
      *socketContext = conn;
    } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
      // Called before the library closes the socket, so the sweeper never
      // touches a number that may already belong to another connection.
      auto* conn = static_cast<Conn*>(*socketContext);
      std::lock_guard lock(mu);
      conns.erase(conn);
      delete conn;
      *socketContext = nullptr;
    }
  }

  // The library's own time-out is for silence only: a head or body sent a
  // byte at a time would keep a connection for ever. Past its deadline a
  // connection still waiting for its head or body is answered 408 and shut.
  void sweep() {
    const std::string timedOut = rawAnswer(408);
    std::unique_lock lock(mu);
    while (!stopping) {
      wake.wait_for(lock, std::chrono::milliseconds(200));
      auto now = Clock::now();
      for (Conn* conn : conns) {
        bool waiting = conn->phase == Phase::head || conn->phase == Phase::body;
        if (!waiting || now <= conn->deadline || conn->fd < 0) continue;
        // An idle keep-alive connection is closed without a word; under TLS
        // the answer cannot be written beside the library.
        bool answer = !tls() && !(conn->phase == Phase::head && conn->served);
        if (answer) (void)::send(conn->fd, timedOut.data(), timedOut.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(conn->fd, SHUT_RDWR);
        conn->phase = Phase::cut;
      }
    }
  }
};

namespace {

MHD_Result accessCallback(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                          const char* data, size_t* size, void** state) {
  return static_cast<HttpFront::Impl*>(cls)->onRequest(c, url, method, data, size, state);
}

void completedCallback(void* cls, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  static_cast<HttpFront::Impl*>(cls)->onCompleted(state);
}

void connectionCallback(void* cls, MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code) {
  static_cast<HttpFront::Impl*>(cls)->onConnection(c, socketContext, code);
}

}  // namespace

HttpFront::HttpFront(FrontSettings settings, Screen screen, Handle handle, ErrorBody errorBody)
    : impl_(std::make_unique<Impl>()) {
  impl_->settings = std::move(settings);
  impl_->screen = std::move(screen);
  impl_->handle = std::move(handle);
  impl_->errorBody = std::move(errorBody);
}

HttpFront::~HttpFront() {
  stop();
  // The workers finish and resume their connections before the library stops.
  if (impl_->workers) impl_->workers->stop();
  if (impl_->daemon) MHD_stop_daemon(impl_->daemon);
  if (impl_->sweeper.joinable()) impl_->sweeper.join();
  // A running daemon owns the listening socket and closes it itself.
  if (!impl_->daemon && impl_->listenFd >= 0) ::close(impl_->listenFd);
}

int HttpFront::start(std::string& error) {
  const FrontSettings& s = impl_->settings;
  if (impl_->tls() && !MHD_is_feature_supported(MHD_FEATURE_TLS)) {
    error = "this libmicrohttpd has no TLS";
    return -1;
  }
  impl_->listenFd = listenOn(s.host, s.port, error);
  if (impl_->listenFd < 0) return -1;
  int port = boundPort(impl_->listenFd);
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_TURBO | MHD_ALLOW_SUSPEND_RESUME;
  if (impl_->tls()) flags |= MHD_USE_TLS;
  std::vector<MHD_OptionItem> options = {
      {MHD_OPTION_LISTEN_SOCKET, impl_->listenFd, nullptr},
      {MHD_OPTION_THREAD_POOL_SIZE, s.threads, nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, s.maxConnections, nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, s.connectionsPerAddress, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kConnectionMemory), nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, nullptr},
      {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&completedCallback), impl_.get()},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&connectionCallback), impl_.get()},
  };
  if (impl_->tls()) {
    options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(s.certPem.c_str())});
    options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(s.keyPem.c_str())});
  }
  options.push_back({MHD_OPTION_END, 0, nullptr});
  impl_->daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &accessCallback, impl_.get(), MHD_OPTION_ARRAY,
                                   options.data(), MHD_OPTION_END);
  if (!impl_->daemon) {
    error = impl_->tls() ? "cannot serve with the certificate and key" : "cannot start the HTTP server";
    return -1;
  }
  impl_->workers = std::make_unique<WorkQueue>(s.workers);
  impl_->sweeper = std::thread([this] { impl_->sweep(); });
  return port;
}

void HttpFront::run() {
  std::unique_lock lock(impl_->mu);
  impl_->wake.wait(lock, [&] { return impl_->stopping; });
}

void HttpFront::stop() {
  {
    std::lock_guard lock(impl_->mu);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
}

}  // namespace board
