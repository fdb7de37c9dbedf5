#include "core/board_http.h"

#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace cm {

namespace {

constexpr const char* kUserAgent = "Clackmoor/1 (+" CM_PROJECT_URL ")";

std::unique_ptr<httplib::ClientImpl> makeClient(const BoardAddress& to, const BoardHttpSettings& settings) {
  if (!to.https) return std::make_unique<httplib::ClientImpl>(to.host, to.port);
  auto client = std::make_unique<httplib::SSLClient>(to.host, to.port);
  client->enable_server_certificate_verification(true);
  if (!settings.caFile.empty()) client->set_ca_cert_path(settings.caFile.c_str());
  return client;
}

// One request with everything it touches, shared with the thread that sends
// it, so that a request given up at the deadline can end on its own later.
struct Call {
  std::unique_ptr<httplib::ClientImpl> client;
  httplib::Request request;
  size_t bodyCap = 0;
  // Past it the sending thread gives up by itself too, even when the stop at
  // the deadline came before the connection existed.
  std::chrono::steady_clock::time_point giveUpAt;
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  BoardReply reply;
};

void sendCall(const std::shared_ptr<Call>& call) {
  BoardReply reply;
  bool capped = false;
  auto late = [&] { return std::chrono::steady_clock::now() > call->giveUpAt; };
  call->request.response_handler = [&](const httplib::Response& res) {
    reply.status = res.status;
    return !late();
  };
  call->request.content_receiver = [&](const char* data, size_t size, uint64_t, uint64_t) {
    if (late()) return false;
    size_t room = call->bodyCap - reply.body.size();
    reply.body.append(data, std::min(room, size));
    capped = size >= room;
    return !capped;
  };
  httplib::Result result = call->client->send(call->request);
  if (!result && !(capped && reply.status != 0)) {
    reply = BoardReply{0, "", httplib::to_string(result.error())};
    auto* ssl = dynamic_cast<httplib::SSLClient*>(call->client.get());
    if (ssl != nullptr && ssl->get_openssl_verify_result() != 0) reply.error += ": certificate not trusted";
  }
  std::lock_guard lock(call->mu);
  call->reply = std::move(reply);
  call->done = true;
  call->cv.notify_one();
}

}  // namespace

BoardReply sendBoardRequest(const BoardAddress& to, const BoardRequest& req, const BoardHttpSettings& settings) {
  auto call = std::make_shared<Call>();
  call->client = makeClient(to, settings);
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(settings.deadline).count() + 1;
  call->client->set_connection_timeout(seconds, 0);
  call->client->set_read_timeout(seconds, 0);
  call->client->set_write_timeout(seconds, 0);
  call->client->set_follow_location(false);
  call->client->set_keep_alive(false);
  call->bodyCap = settings.bodyCap;
  call->giveUpAt = std::chrono::steady_clock::now() + settings.deadline;
  httplib::Request& r = call->request;
  r.method = req.method;
  r.path = to.prefix + req.path;
  r.set_header("User-Agent", kUserAgent);
  if (!req.body.empty()) {
    r.set_header("Content-Type", "application/json");
    r.body = req.body;
  }

  // The library's time-outs hold for each read and write, not for the whole
  // request: past the deadline the request is stopped and given up.
  std::thread(sendCall, call).detach();
  std::unique_lock lock(call->mu);
  if (call->cv.wait_for(lock, settings.deadline, [&] { return call->done; })) return call->reply;
  lock.unlock();
  call->client->stop();
  return BoardReply{0, "", "no answer within " + std::to_string(settings.deadline.count()) + " ms"};
}

}  // namespace cm
