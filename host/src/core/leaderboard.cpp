#include "core/leaderboard.h"

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace cm {

namespace {

using nlohmann::json;

std::string jsonString(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

// Requests in flight, shared with their tasks so that it outlives the Leaderboard.
struct Leaderboard::Tasks {
  std::mutex mu;
  std::condition_variable idle;
  int running = 0;
  bool closed = false;
};

std::string offlineAnswer(const std::string& path) { return answerText(path, BoardReply{}); }

std::string answerText(const std::string& path, const BoardReply& reply) {
  if (path == "/board") return reply.status == 200 ? reply.body : "{}";
  return json{{"body", reply.body}, {"status", reply.status}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string cmDoneScript(std::int64_t id, const std::string& answer) {
  return "window.cmDone(" + std::to_string(id) + ", " + jsonString(answer) + ")";
}

Leaderboard::Leaderboard(Log& log, Platform& platform, BuildKind kind, LeaderboardSettings settings)
    : log_(log), platform_(platform), kind_(kind), settings_(std::move(settings)), tasks_(std::make_shared<Tasks>()) {}

Leaderboard::~Leaderboard() { close(std::chrono::seconds(3)); }

void Leaderboard::request(std::int64_t id, const std::string& method, const std::string& path,
                          const std::string& body) {
  auto address = parseBoardAddress(settings_.address);
  std::string refusal;
  if (kind_ == BuildKind::Test && method != "GET") {
    refusal = "test build: no leaderboard";
  } else if (!address) {
    refusal = address.error().message;
  }
  if (!refusal.empty()) {
    log_.line(method + " " + path + ": " + refusal);
    std::string script = cmDoneScript(id, offlineAnswer(path));
    Platform& platform = platform_;
    platform.dispatch([&platform, script] { platform.eval(script); });
    return;
  }
  {
    std::lock_guard lock(tasks_->mu);
    if (tasks_->closed) return;
    ++tasks_->running;
  }
  std::thread([this, tasks = tasks_, to = address.value(), req = BoardRequest{method, path, body}, id,
               http = settings_.http] {
    BoardReply reply = sendBoardRequest(to, req, http);
    std::string script = cmDoneScript(id, answerText(req.path, reply));
    std::lock_guard lock(tasks->mu);
    // After close the Leaderboard and what it refers to may be gone.
    if (!tasks->closed) {
      if (reply.status == 0) log_.line(req.method + " " + req.path + ": " + reply.error);
      Platform& platform = platform_;
      platform.dispatch([&platform, script] { platform.eval(script); });
    }
    --tasks->running;
    tasks->idle.notify_all();
  }).detach();
}

void Leaderboard::close(std::chrono::milliseconds limit) {
  std::unique_lock lock(tasks_->mu);
  if (tasks_->closed) return;
  tasks_->idle.wait_for(lock, limit, [&] { return tasks_->running == 0; });
  tasks_->closed = true;
}

}  // namespace cm
