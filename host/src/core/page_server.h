#pragma once
// The loopback HTTP server that serves the page files to the web view.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/http_head.h"
#include "core/result.h"
#include "core/web_tree.h"

namespace cm {

// The file a request target ("/app.html", possibly percent-encoded, with an
// optional query) names in the tree, or nullptr. Only exact paths of the tree
// resolve; dot segments, backslashes, NUL, encoded slashes and overlong
// targets never do.
const WebFile* resolveTarget(std::span<const WebFile> tree, std::string_view target);

// The Content-Type for a file path, by its extension.
std::string_view contentTypeFor(std::string_view path);

// How long the server waits for a client and how much it takes from one. The
// page is its only rightful client: it sends small GET requests and reuses a
// few connections, so anything slower or bigger is cut off early.
struct PageServerLimits {
  HeadLimits head;                                // 414 and 431 beyond these
  std::uint64_t body = 64 * 1024;                 // 413 when a longer body is announced
  std::chrono::milliseconds headTime{5000};       // the whole head, however it trickles in
  std::chrono::milliseconds idleTime{2000};       // a kept-alive connection without a request
  std::chrono::milliseconds writeTime{5000};      // one answer
  std::size_t workers = 256;                      // connections served at the same time
};

class PageServer {
 public:
  // Listens on 127.0.0.1 with a system-chosen port and serves the tree on a
  // thread of its own. The tree must outlive the server. Only requests whose
  // Host is the server's own address are answered with files. afterSent, when
  // set, runs on a server thread each time a file has gone out.
  static Result<std::unique_ptr<PageServer>> start(std::span<const WebFile> tree,
                                                   const PageServerLimits& limits = {},
                                                   std::function<void()> afterSent = {});
  // Ends every connection at once, then the server.
  ~PageServer();

  // "127.0.0.1:<port>"
  std::string address() const;

  struct Impl;

 private:
  explicit PageServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace cm
