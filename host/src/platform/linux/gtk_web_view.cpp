// The window and browser view on GTK 3 and WebKitGTK.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <list>
#include <string>
#include <utility>

#include "platform/web_view.h"

namespace cm {

namespace {

struct Binding {
  std::string name;
  BoundFunction fn;
  class GtkWebView* owner = nullptr;
};

// The origin ("http://127.0.0.1:50123") of an http address, or empty.
std::string originOf(const std::string& url) {
  const std::string scheme = "http://";
  if (url.rfind(scheme, 0) != 0) return {};
  auto end = url.find('/', scheme.size());
  return url.substr(0, end);
}

bool sameOrigin(const char* uri, const std::string& origin) {
  if (uri == nullptr || origin.empty()) return false;
  std::string text = uri;
  return text.size() > origin.size() && text.rfind(origin, 0) == 0 && text[origin.size()] == '/';
}

WebKitWebContext* makeContext(const std::filesystem::path& dataDir) {
  // WebKit checks each process's own memory (what it wrote, not the shared
  // libraries) every 30 s. Above the conservative threshold it drops caches it
  // can rebuild and hands freed memory back to the system; above the strict
  // one it also collects garbage and throws away compiled code, which costs
  // CPU to make again. The page's web process settles at 20 to 25 MB, so it
  // sheds at each check (0.5 MB less at rest, more while the player types, at
  // the same CPU). The limit is a guard against a page that keeps growing
  // over the hours; tighter strict thresholds only made WebKit collect
  // garbage over and over.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, 400);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.04);  // 16 MB
  webkit_website_data_manager_set_memory_pressure_settings(pressure);

  std::string base = dataDir.string();
  std::string cache = (dataDir / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                  "memory-pressure-settings", pressure, nullptr));
  g_object_unref(data);
  webkit_memory_pressure_settings_free(pressure);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

// The page's background colour (--bg of its style sheet): the window and the
// view show it before the first page is drawn, instead of a white flash.
constexpr const char* kPageBackground = "#14121a";

void paintBackground(GtkWidget* window, WebKitWebView* view) {
  GdkRGBA colour;
  if (!gdk_rgba_parse(&colour, kPageBackground)) return;
  webkit_web_view_set_background_color(view, &colour);
  GtkCssProvider* css = gtk_css_provider_new();
  std::string rule = std::string("window { background-color: ") + kPageBackground + "; }";
  if (gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr)) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  g_object_unref(css);
}

void tuneSettings(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // The page draws a small 2D canvas; GPU compositing costs far more memory than it saves.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
}

class GtkWebView final : public WebView {
 public:
  explicit GtkWebView(const WebViewOptions& options) : log_(options.log) {
    context_ = makeContext(options.dataDir);
    content_ = webkit_user_content_manager_new();
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                         "user-content-manager", content_, nullptr));
    tuneSettings(view_);
    g_signal_connect(view_, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                           WebKitHitTestResult*, gpointer) { return TRUE; }),
                     nullptr);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessEnded), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), options.width, options.height);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    paintBackground(window_, view_);
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
    gtk_widget_show_all(window_);
  }

  ~GtkWebView() override {
    gtk_widget_destroy(window_);
    g_object_unref(content_);
    g_object_unref(context_);
  }

  void addInitScript(const std::string& script) override {
    WebKitUserScript* user = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, user);
    webkit_user_script_unref(user);
  }

  Status bind(const std::string& name, BoundFunction fn) override {
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_, name.c_str(), nullptr)) {
      return fail("cannot bind " + name);
    }
    Binding& binding = bindings_.emplace_back(Binding{name, std::move(fn), this});
    std::string signal = "script-message-with-reply-received::" + name;
    g_signal_connect(content_, signal.c_str(), G_CALLBACK(onMessage), &binding);
    return {};
  }

  void navigate(const std::string& url) override {
    origin_ = originOf(url);
    webkit_web_view_load_uri(view_, url.c_str());
  }

  void eval(const std::string& script) override {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  void evalThen(const std::string& script, std::function<void()> done) override {
    // Shared by the script's answer and the time-out; the first one calls done.
    struct Pending {
      std::function<void()> done;
      int owners = 2;
      void finish() {
        if (done) std::exchange(done, nullptr)();
        if (--owners == 0) delete this;
      }
    };
    auto* pending = new Pending{std::move(done)};
    webkit_web_view_call_async_javascript_function(
        view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          if (value) g_object_unref(value);
          static_cast<Pending*>(data)->finish();
        },
        pending);
    g_timeout_add_seconds(
        2,
        +[](gpointer data) -> gboolean {
          static_cast<Pending*>(data)->finish();
          return G_SOURCE_REMOVE;
        },
        pending);
  }

  void dispatch(std::function<void()> fn) override {
    // Idle sources of one priority run in the order they were added.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)),
        +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  void run() override { gtk_main(); }
  void terminate() override { gtk_main_quit(); }
  void onCloseRequest(std::function<void()> fn) override { onClose_ = std::move(fn); }
  void onPageLoaded(std::function<void()> fn) override { onLoaded_ = std::move(fn); }
  void* nativeWindow() const override { return window_; }

  double dpiScale() const override {
    GdkWindow* window = gtk_widget_get_window(window_);
    if (window == nullptr) return 1;
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window);
    int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return scale > 0 ? scale : 1;
  }

 private:
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* view = static_cast<GtkWebView*>(self);
    if (!view->onClose_) return FALSE;
    view->onClose_();
    return TRUE;
  }

  // The bridge is injected into every top-level document, so the view must
  // never leave the host's own page server.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self) {
    auto* view = static_cast<GtkWebView*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && sameOrigin(uri, view->origin_)) return FALSE;
    view->logLine(std::string("webview: blocked a page leaving the game for ") + (uri ? uri : "?"));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* view = static_cast<GtkWebView*>(self);
    if (event == WEBKIT_LOAD_FINISHED && view->onLoaded_) view->onLoaded_();
  }

  static void onWebProcessEnded(WebKitWebView* web, WebKitWebProcessTerminationReason reason, gpointer self) {
    auto* view = static_cast<GtkWebView*>(self);
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                           : "was ended";
    auto now = std::chrono::steady_clock::now();
    // Reload, unless it keeps dying: then a reload loop would only burn the CPU.
    bool reload = now - view->lastReload_ > std::chrono::seconds(30);
    view->logLine(std::string("webview: the page's process ") + why + (reload ? ", reloading" : ""));
    if (!reload) return;
    view->lastReload_ = now;
    webkit_web_view_reload(web);
  }

  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    GtkWebView* view = binding->owner;
    if (!sameOrigin(webkit_web_view_get_uri(view->view_), view->origin_)) {
      webkit_script_message_reply_return_error_message(reply, "not allowed outside the game's page");
      return TRUE;
    }
    if (!jsc_value_is_string(value)) {
      webkit_script_message_reply_return_error_message(reply, "arguments must arrive as JSON text");
      return TRUE;
    }
    char* args = jsc_value_to_string(value);
    JSCContext* js = jsc_value_get_context(value);
    bool answered = false;
    binding->fn(args, [&](BridgeAnswer answer) {
      if (answered) return;
      answered = true;
      sendAnswer(js, reply, answer);
    });
    g_free(args);
    if (!answered) webkit_script_message_reply_return_error_message(reply, "the host gave no answer");
    return TRUE;
  }

  static void sendAnswer(JSCContext* js, WebKitScriptMessageReply* reply, const BridgeAnswer& answer) {
    switch (answer.kind) {
      case BridgeAnswer::Kind::Text: {
        GBytes* bytes = g_bytes_new(answer.text.data(), answer.text.size());
        JSCValue* text = jsc_value_new_string_from_bytes(js, bytes);
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(reply, text);
        g_object_unref(text);
        break;
      }
      case BridgeAnswer::Kind::Null: {
        JSCValue* null = jsc_value_new_null(js);
        webkit_script_message_reply_return_value(reply, null);
        g_object_unref(null);
        break;
      }
      case BridgeAnswer::Kind::Reject:
        webkit_script_message_reply_return_error_message(reply, answer.text.c_str());
        break;
    }
  }

  void logLine(const std::string& text) {
    if (log_) log_(text);
  }

  std::function<void(const std::string&)> log_;
  std::function<void()> onClose_;
  std::function<void()> onLoaded_;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  std::list<Binding> bindings_;  // stable addresses for the signal handlers
  std::string origin_;
  std::chrono::steady_clock::time_point lastReload_{};
};

}  // namespace

Result<std::unique_ptr<WebView>> createWebView(const WebViewOptions& options) {
  if (gdk_display_get_default() == nullptr) return fail("no display to show the window on");
  if (webkit_get_major_version() < 2 || (webkit_get_major_version() == 2 && webkit_get_minor_version() < 40)) {
    return fail("WebKitGTK 2.40 or newer is needed");
  }
  return std::unique_ptr<WebView>(new GtkWebView(options));
}

}  // namespace cm
