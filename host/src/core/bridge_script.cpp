// The script that runs before the page's own scripts in every document.
#include <nlohmann/json.hpp>

#include "core/bridge.h"

namespace cm {

namespace {

constexpr const char* kHostObject = R"JS(
(function () {
  var seq = 0;
  var waiting = {};
  window.cmDone = function (id, result) {
    var resolve = waiting[id];
    delete waiting[id];
    if (resolve) resolve(result);
  };
  // A call answered later through cmDone: the promise never rejects.
  function deferred(f) {
    return function () {
      var args = Array.prototype.slice.call(arguments);
      seq += 1;
      var id = seq;
      var promise = new Promise(function (resolve) { waiting[id] = resolve; });
      try {
        Promise.resolve(f.apply(null, [id].concat(args))).catch(function () {});
      } catch (e) {}
      return promise;
    };
  }
  window.CMHost = {
    load: function () { return window.cmLoad(); },
    save: function (text) { return window.cmSave(text); },
    pull: function () { return window.cmPull(); },
    report: deferred(function (id, body) { return window.cmReport(id, body); }),
    del: deferred(function (id, key) { return window.cmDelete(id, key); }),
    board: deferred(function (id) { return window.cmBoard(id); }),
    mode: function (name) { return window.cmMode(name); },
    prefs: function (text) { return window.cmPrefs(text); },
    quit: function () { return window.cmQuit(); },
    ready: function (word) { return window.cmReady(word); },
    setAside: function (why) { return window.cmSetAside(why); },
    pageError: function (text) { return window.cmPageError(text); }
  };
})();
)JS";

std::string jsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// window.cmX for each bound function, posting the arguments as JSON text to
// the WebKit message handler of the same name, which answers with a promise.
std::string messageHandlerStubs() {
  std::string script;
  for (std::string_view name : kBridgeFunctions) {
    std::string n(name);
    script += "window." + n + " = function () { return window.webkit.messageHandlers." + n +
              ".postMessage(JSON.stringify(Array.prototype.slice.call(arguments))); };\n";
  }
  return script;
}

}  // namespace

std::string bridgeScript(const BridgeScriptSettings& settings) {
  std::string script;
  if (settings.binding == Binding::WebKitMessageHandlers) script += messageHandlerStubs();
  script += kHostObject;
  nlohmann::json platform = {{"os", settings.os}, {"dataDir", settings.dataDir}, {"version", settings.version}};
  if (!settings.input.empty()) platform["input"] = settings.input;
  script += "window.CMHost.platform = " + jsonText(platform) + ";";
  if (settings.testOffset) script += "\nwindow.CMHost.testOffset = " + std::to_string(*settings.testOffset) + ";";
  return script;
}

std::string saveResultScript(bool ok, const std::string& reason) {
  return "(function (h) { if (h && typeof h.onSaveResult === 'function') h.onSaveResult(" +
         std::string(ok ? "true" : "false") + ", " + jsonText(reason) + "); })(window.CMHost);";
}

std::string coveredScript(bool covered) {
  return std::string("window.CMHost && (CMHost.covered = ") + (covered ? "true" : "false") +
         ", document.dispatchEvent(new Event('cm-covered')));";
}

std::string wakeScript() { return "document.dispatchEvent(new Event('cm-wake'));"; }

}  // namespace cm
