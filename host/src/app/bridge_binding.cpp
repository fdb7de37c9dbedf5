#include "app/bridge_binding.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <string>

#include "core/build_info.h"

namespace cm {

namespace {

// The pull records with any count in them, for test runs that watch counting
// from outside. They hold counts only, as the page itself sees them.
bool hasCounts(const std::string& pull) {
  auto record = nlohmann::json::parse(pull, nullptr, false);
  if (!record.is_object()) return false;
  return record.value("k", 0) != 0 || record.value("c", 0) != 0 || record.value("m", 0.0) != 0.0;
}

std::optional<std::int64_t> testOffset(Log& log) {
  if (buildKind() != BuildKind::Test) return std::nullopt;
  auto offset = testOffsetMs(testDate(), std::chrono::system_clock::now());
  if (offset) return offset.value();
  log.line("test date: " + offset.error().message);
  return 0;
}

// Times the page's own pulls from the call to the answer and logs, every 240
// pulls, the median, 90th percentile and mean through the page's ready call.
// The page's clock may be coarse (WebKit rounds it), so the mean of many
// pulls is the figure to trust below a millisecond.
constexpr const char* kPullTimer = R"JS(
(function () {
  var pull = window.CMHost.pull;
  var times = [];
  window.CMHost.pull = function () {
    var start = performance.now();
    var answer = pull.apply(this, arguments);
    Promise.resolve(answer).then(function () {
      times.push(performance.now() - start);
      if (times.length < 240) return;
      var sum = times.reduce(function (a, b) { return a + b; }, 0);
      times.sort(function (a, b) { return a - b; });
      window.CMHost.ready('pull median ' + times[120].toFixed(3) + ' ms p90 ' + times[216].toFixed(3) +
                          ' ms mean ' + (sum / times.length).toFixed(3) + ' ms');
      times = [];
    }, function () {});
    return answer;
  };
})();
)JS";

}  // namespace

Trace traceFromEnvironment() {
  const char* value = std::getenv("CLACKMOOR_TRACE");
  return value != nullptr && std::string(value) == "1" ? Trace::On : Trace::Off;
}

Status bindBridge(WebView& view, Bridge& bridge, Log& log, const std::filesystem::path& dataDir, Trace trace,
                  const std::string& input) {
  BridgeScriptSettings settings;
  settings.binding = Binding::WebKitMessageHandlers;
  settings.os = "linux";
  settings.dataDir = dataDir.string();
  settings.testOffset = testOffset(log);
  settings.version = std::string(version());
  settings.input = input;
  view.addInitScript(bridgeScript(settings));
  if (trace == Trace::On) view.addInitScript(kPullTimer);

  for (std::string_view function : kBridgeFunctions) {
    std::string name(function);
    bool tracePulls = trace == Trace::On && name == "cmPull";
    Status bound = view.bind(name, [&bridge, &log, name, tracePulls](std::string_view args, const BridgeReply& reply) {
      if (!tracePulls) return bridge.call(name, args, reply);
      bridge.call(name, args, [&](BridgeAnswer answer) {
        if (answer.kind == BridgeAnswer::Kind::Text && hasCounts(answer.text)) log.line("pull " + answer.text);
        reply(std::move(answer));
      });
    });
    if (!bound) return bound;
  }
  return {};
}

}  // namespace cm
