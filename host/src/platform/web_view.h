#pragma once
// The program's one window: a top-level window with a browser view filling it.
// Every operation but dispatch() belongs to the UI thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/bridge.h"
#include "core/result.h"

namespace cm {

struct WebViewOptions {
  std::string title;
  int width = 980;
  int height = 780;
  // The browser's own data (storage, cache), kept apart from the save.
  std::filesystem::path dataDir;
  // Receives one line for each problem the view meets while running.
  std::function<void(const std::string&)> log;
};

// A page call of a bound function: the JSON array text of its arguments and
// the reply to call exactly once.
using BoundFunction = std::function<void(std::string_view argsJson, const BridgeReply& reply)>;

class WebView {
 public:
  virtual ~WebView() = default;

  // Adds a script that runs first in every new document of the top frame.
  virtual void addInitScript(const std::string& script) = 0;
  // Lets the page call fn through the message handler called name; the
  // page-side wrapper comes with the init script.
  virtual Status bind(const std::string& name, BoundFunction fn) = 0;
  virtual void navigate(const std::string& url) = 0;
  // Runs a script in the current document; its result is dropped.
  virtual void eval(const std::string& script) = 0;
  // Runs a script as the body of an async function, then done on the UI
  // thread once the page has run it and the promise it returns, if any, has
  // settled (or it failed, or has not answered within two seconds). Bound
  // calls the script made reach their functions before done runs.
  virtual void evalThen(const std::string& script, std::function<void()> done) = 0;
  // Queues fn to run on the UI thread after everything queued before it. Any thread.
  virtual void dispatch(std::function<void()> fn) = 0;
  // Runs the UI loop until terminate().
  virtual void run() = 0;
  virtual void terminate() = 0;
  // Called when the user asks to close the window; the window stays.
  virtual void onCloseRequest(std::function<void()> fn) = 0;
  // Called on the UI thread whenever a document has finished loading.
  virtual void onPageLoaded(std::function<void()> fn) = 0;
  // The toolkit's top-level window (a GtkWindow* on GTK), for the platform
  // code that styles and places it.
  virtual void* nativeWindow() const = 0;
  // Device pixels per layout pixel on the window's monitor (1 when unknown).
  virtual double dpiScale() const = 0;
};

// Creates and shows the window, centred; fails when the browser engine cannot start.
Result<std::unique_ptr<WebView>> createWebView(const WebViewOptions& options);

}  // namespace cm
