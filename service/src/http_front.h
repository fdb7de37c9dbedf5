#pragma once
// The HTTP front: accepts connections on a few event threads (libmicrohttpd),
// so a connection that waits costs no thread; requests with a body are
// answered on a pool of workers. It holds every request to a
// head cap, a whole-head and a whole-body deadline, a per-address connection
// cap and a body cap. A body over the cap is never read on as a next request:
// the connection is answered and closed.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace board {

struct HttpRequest {
  std::string method, path;
  std::string address;  // the client's: the peer's, or the proxy's word for it when trusted
  std::string contentType;
  std::string body;
};

struct HttpAnswer {
  int status = 200;
  std::string body;  // JSON
  std::vector<std::pair<std::string, std::string>> headers;
};

struct FrontSettings {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string certPem, keyPem;  // both set: HTTPS
  int threads = 4;   // event threads
  int workers = 16;  // threads for requests that wait on the database
  size_t headCap = 16 * 1024;
  size_t bodyCap = 16 * 1024;
  std::chrono::milliseconds headTime{10'000};
  std::chrono::milliseconds bodyTime{10'000};
  int connectionsPerAddress = 64;  // 0: no cap (behind a proxy)
  int maxConnections = 16'000;
  bool accessLog = false;
  // Behind a proxy: the client's address is the last one in X-Forwarded-For.
  bool trustForwardedFor = false;
};

class HttpFront {
 public:
  // Looks at a request before its body is read: an answer refuses it at once.
  using Screen = std::function<std::optional<HttpAnswer>(const HttpRequest&)>;
  // Answers a request with its whole body.
  using Handle = std::function<HttpAnswer(const HttpRequest&)>;
  // Short plain texts for the statuses the front itself answers.
  using ErrorBody = std::function<std::string(int status)>;

  HttpFront(FrontSettings settings, Screen screen, Handle handle, ErrorBody errorBody);
  ~HttpFront();

  // Listens and starts serving; the port taken, or -1 with an error text.
  int start(std::string& error);
  // Waits until stop().
  void run();
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace board
