#pragma once
// Carries the page's leaderboard calls. Each call is answered exactly once
// through window.cmDone(id, text) on the UI thread.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/board_http.h"
#include "core/build_info.h"
#include "core/log.h"
#include "core/platform.h"

namespace cm {

// The answer text for a request that got no answer: "{}" for the board,
// else the result record {"body":"","status":0}.
std::string offlineAnswer(const std::string& path);
// The answer text the page gets: for "/board" the body of a 200 answer, else
// "{}"; for the other paths the result record {"body", "status"}.
std::string answerText(const std::string& path, const BoardReply& reply);
// The script that hands an answer to the page's pending promise.
std::string cmDoneScript(std::int64_t id, const std::string& answer);

struct LeaderboardSettings {
  std::string address = boardAddressSetting();
  BoardHttpSettings http;
};

class Leaderboard {
 public:
  Leaderboard(Log& log, Platform& platform, BuildKind kind, LeaderboardSettings settings = {});
  ~Leaderboard();

  // Called on the UI thread; returns at once. The request runs on a task of
  // its own with a client of its own.
  void request(std::int64_t id, const std::string& method, const std::string& path, const std::string& body);

  // At quit: waits up to limit for requests in flight; those still running
  // afterwards end without touching the log, the platform or the page.
  void close(std::chrono::milliseconds limit);

 private:
  struct Tasks;
  Log& log_;
  Platform& platform_;
  BuildKind kind_;
  LeaderboardSettings settings_;
  std::shared_ptr<Tasks> tasks_;
};

}  // namespace cm
