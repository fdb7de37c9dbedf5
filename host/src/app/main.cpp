// The program's entry point: the start-up sequence, the UI loop and the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/bridge_binding.h"
#include "app/host_platform.h"
#include "core/build_info.h"
#include "core/core_app.h"
#include "core/data_dir.h"
#include "core/file_pages.h"
#include "core/log.h"
#include "core/page_server.h"
#include "core/web_tree.h"
#include "platform/display_info.h"
#include "platform/input_source.h"
#include "platform/message_box.h"
#include "platform/single_instance.h"
#include "platform/ui.h"
#include "platform/web_view.h"

namespace cm {

namespace {

enum class StartMode { Full, Overlay };

enum Exit : int { kExitOk = 0, kExitBindFailed = 1, kExitNoDisplay = 1 };

StartMode startModeFrom(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--overlay") == 0) return StartMode::Overlay;
  }
  return StartMode::Full;
}

const char kServerFailed[] = "Clackmoor could not start its local page server:\n";
const char kWebViewFailed[] =
    "Clackmoor needs WebKitGTK to show its window.\n"
    "It is part of most Linux desktops; if it is missing, install it from\n"
    "your distribution's packages (Debian: libwebkit2gtk-4.1-0).\n";
const char kInstanceFailed[] = "Clackmoor could not make sure that it runs only once:\n";
const char kHooksFailed[] = "Clackmoor could not start counting (keyboard/mouse input):\n";

// Starts the input thread with the hotkeys handed to the UI thread and waits
// for its report; the game runs on without counting when it fails.
void startCounting(Counter& counter, HostPlatform& platform, Log& log, const std::string& title,
                   const InputChoice& input, Trace trace) {
  CounterCallbacks callbacks;
  callbacks.onHotkey = [&platform](std::uint8_t vk) { platform.dispatch([&platform, vk] { platform.hotkey(vk); }); };
  callbacks.onLeftDown = [&platform](std::int32_t x, std::int32_t y) { return platform.leftDown(x, y); };
  // Test runs see each wake in the log, at most one a quiet spell.
  callbacks.onWake = [&platform, &log, trace] {
    if (trace == Trace::On) log.line("wake");
    platform.wake();
  };
  Status report = startInputThread(counter, std::move(callbacks), input).get();
  if (report) return;
  log.line("hooks: " + report.error().message);
  messageBox(title, kHooksFailed + report.error().message);
}

int runHost(int argc, char** argv) {
  const std::string title = cm::title();
  const StartMode startMode = startModeFrom(argc, argv);
  if (Status ui = initUi(argc, argv, "clackmoor"); !ui) {
    messageBox(title, ui.error().message);
    return kExitNoDisplay;
  }

  auto dir = dataDirFor(dataEnvFromProcess(), buildKind());
  if (!dir) {
    messageBox(title, "Clackmoor could not find a folder for its save:\n" + dir.error().message);
    return kExitOk;
  }
  createPrivateDir(dir.value());

  InstanceClaim claim = claimInstance(buildSuffixed("Clackmoor"), (dir.value() / "run").string());
  if (claim.claim == Claim::HandedOver) return kExitOk;
  if (claim.claim == Claim::Failed) {
    messageBox(title, kInstanceFailed + claim.error);
    return kExitOk;
  }

  Log& log = hostLog();
  log.open(dir.value() / "clackmoor.log");
  log.line("start " + std::string(version()));
  log.startTiming();

  // Once a file has gone out, the host lets go of the memory pages of all
  // files: the page keeps what it fetched, and the host would otherwise keep
  // about a megabyte resident for the rest of the run.
  std::vector<PageSpan> filePages = wholePagesOf(embeddedWebTree(), systemPageSize());
  auto server = PageServer::start(embeddedWebTree(), {}, [filePages] { dropResidentCopy(filePages); });
  if (!server) {
    messageBox(title, kServerFailed + server.error().message);
    return kExitOk;
  }
  log.timing("server");

  WebViewOptions options;
  options.title = title;
  options.dataDir = dir.value() / "webview";
  createPrivateDir(options.dataDir);
  options.log = [&log](const std::string& line) { log.line(line); };
  auto view = createWebView(options);
  if (!view) {
    messageBox(title, kWebViewFailed + view.error().message);
    return kExitOk;
  }
  log.timing("webview");

  // These live until the process ends: the input thread and queued work may
  // still reach them while the process exits, so they are never destroyed.
  WebView& window = *view.value().release();
  auto& platform = *new HostPlatform(window, log);
  auto& core = *new CoreApp(dir.value(), log, platform);
  platform.readPrefsFrom([&core] { return core.prefs.current(); });
  platform.wakeWhen([&core] { return core.counter.quiet(); });
  systemDpi();  // read once on the UI thread

  // Chosen before the page loads: the page's platform record says when the
  // player must be told how to make the session's input readable.
  const InputChoice input = chooseInput();
  log.line(input.logLine);
  const Trace trace = traceFromEnvironment();
  if (Status bound = bindBridge(window, core.bridge, log, dir.value(), trace, input.field); !bound) {
    log.line("bind: " + bound.error().message);
    return kExitBindFailed;
  }
  onEndRequest([&platform] { platform.endAfterPageLeaves(); });
  // The browser's page process starts with the navigation and takes the
  // longest of all, so the rest of the start-up runs while it comes up.
  window.navigate("http://" + server.value()->address() + "/app.html");
  platform.setMode(startMode == StartMode::Overlay ? "overlay" : "full");
  // A later start hears from the UI thread whether the window was shown; once
  // the program ends, later starts wait for the lock instead.
  claim.lock->listen([&platform](ShowAnswer answer) {
    platform.dispatch([&platform, answer] { answer(platform.showUnlessEnding()); });
  });
  platform.onEnding([&claim] { claim.lock->stopAnswering(); });
  platform.registerProtocol();

  startCounting(core.counter, platform, log, title, input, trace);
  log.timing("hooks");

  platform.watchFullscreen();
  window.run();

  log.line("quit");
  // The page saves before it quits: let that write reach the disk.
  core.saves.waitIdle();
  // A report sent on quit gets a few seconds to arrive.
  core.board.close(std::chrono::seconds(3));
  claim.lock.reset();
  return kExitOk;
}

}  // namespace

}  // namespace cm

int main(int argc, char** argv) {
  int status = cm::runHost(argc, argv);
  // Everything of ours is written and closed by now. The toolkit's own exit
  // handlers take half a second or more and keep nothing: skip them.
  std::fflush(nullptr);
  std::_Exit(status);
}
