#pragma once
// The bridge between the page and the host: the script injected before every
// document and the ten bound functions behind CMHost.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/counter.h"
#include "core/leaderboard.h"
#include "core/log.h"
#include "core/platform.h"
#include "core/prefs.h"
#include "core/result.h"
#include "core/save_store.h"

namespace cm {

// The bound functions, in the order they are bound: the ten behind CMHost's
// original members, then cmSetAside, which keeps a save the page could not use,
// and cmPageError, which writes the page's script errors to the log.
inline constexpr std::array<std::string_view, 12> kBridgeFunctions = {
    "cmLoad", "cmSave",  "cmPull",  "cmReport", "cmDelete",   "cmBoard",
    "cmMode", "cmPrefs", "cmReady", "cmQuit",   "cmSetAside", "cmPageError"};

// The most page error lines one run writes, and the longest one in bytes.
inline constexpr int kPageErrorLines = 100;
inline constexpr std::size_t kPageErrorBytes = 400;

// A page error's text as one log line: control characters become spaces and
// the text is cut to kPageErrorBytes without splitting a character.
std::string pageErrorLine(std::string_view text);

// How the page reaches a bound function.
enum class Binding {
  // window.cmX posts JSON.stringify(args) to webkit.messageHandlers.cmX and
  // returns the promise of the reply (WebKitGTK).
  WebKitMessageHandlers,
  // The web view defines window.cmX itself.
  Native,
};

struct BridgeScriptSettings {
  Binding binding = Binding::WebKitMessageHandlers;
  std::string os;       // CMHost.platform.os, e.g. "linux"
  std::string dataDir;  // CMHost.platform.dataDir
  std::optional<std::int64_t> testOffset;  // set in a test build only
  std::string version;  // CMHost.platform.version, the build stamp
  // CMHost.platform.input, left out when empty: how the host counts input
  // ("x11", "evdev", or "xwayland-only" when it can read no keyboard).
  std::string input;
};

std::string bridgeScript(const BridgeScriptSettings& settings);

// The script that tells the page that saving failed (ok false, with the
// reason) or works again: it calls CMHost.onSaveResult when the page set one.
std::string saveResultScript(bool ok, const std::string& reason);

// The script that tells the page whether its window is fully covered by other
// windows: it sets CMHost.covered and sends the document a 'cm-covered' event.
std::string coveredScript(bool covered);

// The script that wakes the page after a quiet spell: it sends the document
// a 'cm-wake' event, and the page pulls at once.
std::string wakeScript();

// The answer to one bound call: a text (a page string), nothing (null), or an
// error whose text rejects the page's promise.
struct BridgeAnswer {
  enum class Kind { Text, Null, Reject };
  Kind kind = Kind::Null;
  std::string text;

  static BridgeAnswer value(std::string text) { return {Kind::Text, std::move(text)}; }
  static BridgeAnswer null() { return {Kind::Null, {}}; }
  static BridgeAnswer reject(std::string text) { return {Kind::Reject, std::move(text)}; }
};

using BridgeReply = std::function<void(BridgeAnswer)>;

class Bridge {
 public:
  Bridge(Log& log, Counter& counter, SaveStore& saves, PrefsStore& prefs,
         Leaderboard& board, Platform& platform);

  // Runs one bound call on the UI thread. argsJson is the JSON array of the
  // page's arguments. reply is called exactly once, before call returns.
  void call(std::string_view name, std::string_view argsJson, const BridgeReply& reply);

 private:
  BridgeAnswer run(std::string_view name, std::string_view argsJson);

  Log& log_;
  Counter& counter_;
  SaveStore& saves_;
  PrefsStore& prefs_;
  Leaderboard& board_;
  Platform& platform_;
  int pageErrors_ = 0;
};

}  // namespace cm
