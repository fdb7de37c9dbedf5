#include "core/leaderboard.h"

#include <nlohmann/json.hpp>

namespace cm {

namespace {

using nlohmann::json;

std::string jsonString(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string offlineAnswer(const std::string& path) {
  if (path == "/board") return "{}";
  return R"({"body":"","status":0})";
}

std::string cmDoneScript(std::int64_t id, const std::string& answer) {
  return "window.cmDone(" + std::to_string(id) + ", " + jsonString(answer) + ")";
}

Leaderboard::Leaderboard(Log& log, Platform& platform, BuildKind kind)
    : log_(log), platform_(platform), kind_(kind) {}

// No service is configured yet, so every request fails the way an unreachable
// service does: logged, and answered with status 0 and an empty body ("{}" for
// the board).
void Leaderboard::request(std::int64_t id, const std::string& method, const std::string& path,
                          const std::string&) {
  std::string error = kind_ == BuildKind::Test && method != "GET" ? "test build: no leaderboard"
                                                                   : "no leaderboard service configured";
  log_.line(method + " " + path + ": " + error);
  std::string script = cmDoneScript(id, offlineAnswer(path));
  Platform& platform = platform_;
  platform.dispatch([&platform, script] { platform.eval(script); });
}

}  // namespace cm
