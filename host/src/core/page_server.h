#pragma once
// The loopback HTTP server that serves the page files to the web view.
#include <memory>
#include <span>
#include <string>
#include <string_view>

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

class PageServer {
 public:
  // Listens on 127.0.0.1 with a system-chosen port and serves the tree on a
  // thread of its own. The tree must outlive the server.
  static Result<std::unique_ptr<PageServer>> start(std::span<const WebFile> tree);
  ~PageServer();

  // "127.0.0.1:<port>"
  std::string address() const;

  struct Impl;

 private:
  explicit PageServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace cm
