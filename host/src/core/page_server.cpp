// httplib stays inside this file: X11 headers define Success, which breaks it.
#include "core/page_server.h"

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace cm {

struct PageServer::Impl {
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> ended{false};
  int port = 0;
};

namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";

httplib::Server::HandlerResponse answer(std::span<const WebFile> tree, const httplib::Request& req,
                                        httplib::Response& res) {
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
  res.status = 200;
  res.set_content(file->bytes.data(), file->bytes.size(), std::string(contentTypeFor(file->path)).c_str());
  return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

PageServer::PageServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PageServer::~PageServer() {
  // stop() only reaches a server that is already listening.
  while (!impl_->server.is_running() && !impl_->ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string PageServer::address() const { return "127.0.0.1:" + std::to_string(impl_->port); }

Result<std::unique_ptr<PageServer>> PageServer::start(std::span<const WebFile> tree) {
  auto impl = std::make_unique<Impl>();
  httplib::Server& server = impl->server;
  server.set_default_headers({{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}});
  server.set_payload_max_length(64 * 1024);
  // Headers and body go out in separate writes; without this, Nagle and
  // delayed acknowledgements hold every answer back by about 40 ms.
  server.set_tcp_nodelay(true);
  server.set_pre_routing_handler(
      [tree](const httplib::Request& req, httplib::Response& res) { return answer(tree, req, res); });
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content("error " + std::to_string(res.status) + "\n", kTextType);
  });
  int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return fail(std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno));
  impl->port = port;
  Impl* serving = impl.get();
  impl->thread = std::thread([serving] {
    serving->server.listen_after_bind();
    serving->ended = true;
  });
  return std::unique_ptr<PageServer>(new PageServer(std::move(impl)));
}

}  // namespace cm
