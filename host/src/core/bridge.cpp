#include "core/bridge.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/bridge_args.h"

namespace cm {

namespace {

using nlohmann::json;


constexpr ArgType kText[] = {ArgType::Text};
constexpr ArgType kId[] = {ArgType::Integer};
constexpr ArgType kIdText[] = {ArgType::Integer, ArgType::Text};

std::span<const ArgType> parametersOf(std::string_view name) {
  if (name == "cmSave" || name == "cmMode" || name == "cmPrefs" || name == "cmReady" || name == "cmSetAside" ||
      name == "cmPageError")
    return kText;
  if (name == "cmReport" || name == "cmDelete") return kIdText;
  if (name == "cmBoard") return kId;
  return {};
}

bool known(std::string_view name) {
  for (std::string_view f : kBridgeFunctions)
    if (f == name) return true;
  return false;
}

std::string pullRecord(const Counts& counts, const std::string& mode) {
  json record = {{"c", counts.clicks}, {"k", counts.keys}, {"m", counts.metres}, {"mode", mode}};
  return record.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string pageErrorLine(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), kPageErrorBytes));
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    out += byte < 0x20 || byte == 0x7f ? ' ' : c;
  }
  if (out.size() <= kPageErrorBytes) return out;
  std::size_t end = kPageErrorBytes;
  // Back to the first byte of a UTF-8 sequence, so the cut leaves it whole.
  while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xc0) == 0x80) --end;
  out.resize(end);
  return out + "…";
}

Bridge::Bridge(Log& log, Counter& counter, SaveStore& saves, PrefsStore& prefs, Leaderboard& board,
               Platform& platform)
    : log_(log), counter_(counter), saves_(saves), prefs_(prefs), board_(board), platform_(platform) {}

void Bridge::call(std::string_view name, std::string_view argsJson, const BridgeReply& reply) {
  reply(run(name, argsJson));
}

BridgeAnswer Bridge::run(std::string_view name, std::string_view argsJson) {
  if (!known(name)) return BridgeAnswer::reject("unknown host function " + std::string(name));
  Result<std::vector<BridgeArg>> decoded = decodeArgs(name, argsJson, parametersOf(name));
  if (!decoded) return BridgeAnswer::reject(decoded.error().message);
  std::vector<BridgeArg>& args = decoded.value();
  Platform& platform = platform_;

  if (name == "cmLoad") {
    Result<std::string> text = saves_.load();
    if (text) return BridgeAnswer::value(std::move(text.value()));
    log_.line("load: " + text.error().message);
    return BridgeAnswer::reject(text.error().message);
  }
  if (name == "cmSave") {
    Status started = saves_.save(std::move(args[0].text));
    return started ? BridgeAnswer::null() : BridgeAnswer::reject(started.error().message);
  }
  if (name == "cmSetAside") {
    Result<std::string> kept = saves_.setAside(saveStamp());
    if (!kept) {
      log_.line("save: " + kept.error().message);
      return BridgeAnswer::reject(kept.error().message);
    }
    if (!kept.value().empty()) log_.line("save set aside as " + kept.value() + " (" + args[0].text + ")");
    return BridgeAnswer::value(std::move(kept.value()));
  }
  if (name == "cmPull") {
    return BridgeAnswer::value(pullRecord(counter_.take(platform.systemDpi()), platform.mode()));
  }
  if (name == "cmReport") {
    board_.request(args[0].integer, "POST", "/report", args[1].text);
  } else if (name == "cmDelete") {
    board_.request(args[0].integer, "POST", "/delete", json({{"key", args[1].text}}).dump(-1, ' ', false, json::error_handler_t::replace));
  } else if (name == "cmBoard") {
    board_.request(args[0].integer, "GET", "/board", "");
  } else if (name == "cmMode") {
    std::string mode = std::move(args[0].text);
    log_.line("mode " + mode + " (Seite)");
    platform.dispatch([&platform, mode] { platform.setMode(mode); });
  } else if (name == "cmPrefs") {
    Status applied = prefs_.set(args[0].text);
    if (!applied) return BridgeAnswer::reject(applied.error().message);
  } else if (name == "cmReady") {
    log_.timing("page " + args[0].text);
  } else if (name == "cmPageError") {
    // The page keeps to a few lines a minute; the run's total is capped here
    // too, so a page stuck in a loop cannot fill the disk.
    pageErrors_ += 1;
    if (pageErrors_ < kPageErrorLines) log_.line("page error: " + pageErrorLine(args[0].text));
    else if (pageErrors_ == kPageErrorLines) log_.line("page error: further page errors of this run are not logged");
  } else if (name == "cmQuit") {
    platform.dispatch([&platform] { platform.quit(); });
  }
  return BridgeAnswer::null();
}

}  // namespace cm
