#pragma once
// Carries the page's leaderboard calls. Each call is answered exactly once
// through window.cmDone(id, text) on the UI thread.
#include <cstdint>
#include <string>

#include "core/build_info.h"
#include "core/log.h"
#include "core/platform.h"

namespace cm {

// The answer text for a request that got no answer: "{}" for the board,
// else the result record {"body":"","status":0}.
std::string offlineAnswer(const std::string& path);
// The script that hands an answer to the page's pending promise.
std::string cmDoneScript(std::int64_t id, const std::string& answer);

class Leaderboard {
 public:
  Leaderboard(Log& log, Platform& platform, BuildKind kind);
  // Called on the UI thread; returns at once.
  void request(std::int64_t id, const std::string& method, const std::string& path,
               const std::string& body);

 private:
  Log& log_;
  Platform& platform_;
  BuildKind kind_;
};

}  // namespace cm
