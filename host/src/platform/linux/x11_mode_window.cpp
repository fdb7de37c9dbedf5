// The window modes on GTK 3 and X11 with an EWMH window manager: decorations,
// keep-above, taskbar and focus hints, click-through, placement on the primary
// monitor's work area, and the full-screen test of the active window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Xlib defines Status as a macro; the host's own Status is meant below.
#undef Status

#include "platform/mode_window.h"

namespace cm {

namespace {

// Alpha of the click-through overlay: 230 of 255, shown by the window manager
// as _NET_WM_WINDOW_OPACITY 0xE6E6E6E6.
constexpr double kClickThroughOpacity = 230.0 / 255.0;

// A property of 32-bit items (CARDINAL, ATOM, WINDOW) of the window; empty
// when it is missing or the window is gone.
std::vector<unsigned long> longProperty(Display* display, Window window, Atom property, Atom type) {
  std::vector<unsigned long> items;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actual, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && format == 32) {
    auto* values = reinterpret_cast<unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data) XFree(data);
  return items;
}

bool holds(const std::vector<unsigned long>& items, Atom atom) {
  return std::find(items.begin(), items.end(), atom) != items.end();
}

// The window's client area on the screen in device pixels, if it is mapped.
std::optional<Rect> viewableArea(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child)) return std::nullopt;
  return Rect{x, y, attributes.width, attributes.height};
}

class X11ModeWindow final : public ModeWindow {
 public:
  X11ModeWindow(GtkWindow* window, ModeWindowEvents events)
      : window_(window), events_(std::move(events)), uiThread_(std::this_thread::get_id()) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
    display_ = GDK_WINDOW_XDISPLAY(gdk);
    xid_ = GDK_WINDOW_XID(gdk);
    root_ = DefaultRootWindow(display_);
    displayName_ = DisplayString(display_);
    atoms_.frameExtents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
    atoms_.workArea = XInternAtom(display_, "_NET_WORKAREA", False);
    atoms_.activeWindow = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    atoms_.windowType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    atoms_.typeDesktop = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    atoms_.typeDock = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
    atoms_.state = XInternAtom(display_, "_NET_WM_STATE", False);
    atoms_.fullscreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    scale_ = gdk_window_get_scale_factor(gdk);

    // The work area lives on the root window and GDK does not signal its
    // changes; the frame extents arrive on our own window.
    GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(GTK_WIDGET(window_)));
    gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(nullptr, onXEvent, this);
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
    g_signal_connect_swapped(screen, "monitors-changed", G_CALLBACK(onPlaceChanged), this);
    g_signal_connect_swapped(screen, "size-changed", G_CALLBACK(onPlaceChanged), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(onWindowState), this);
    // The X server tells whether other windows hide ours entirely, so the
    // page can stop drawing what nobody sees.
    gtk_widget_add_events(GTK_WIDGET(window_), GDK_VISIBILITY_NOTIFY_MASK);
    g_signal_connect(window_, "visibility-notify-event", G_CALLBACK(onVisibility), this);
    readExtents();
  }

  Rect workArea() override {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{0, 0, 1280, 720};
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    return Rect{area.x, area.y, area.width, area.height};
  }

  // GTK sizes windows in layout pixels and multiplies by the whole-number
  // scale itself, so the mode's sizes are given unscaled.
  double placementScale() override { return 1; }

  FrameExtents frameExtents(WindowMode mode) override { return extents_[isCompact(mode) ? 0 : 1]; }

  void apply(WindowMode mode, bool clickThrough, const Placement& where, Show show) override {
    const bool compact = isCompact(mode);
    decorated_ = !compact;
    placed_ = where;
    if (show != Show::Keep || mode != applied_) reportCovered(false);
    applied_ = mode;
    gtk_window_set_decorated(window_, !compact);
    gtk_window_set_skip_taskbar_hint(window_, compact);
    gtk_window_set_skip_pager_hint(window_, compact);
    gtk_window_set_accept_focus(window_, !compact);
    gtk_window_set_focus_on_map(window_, !compact);
    gtk_window_set_keep_above(window_, compact);
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), clickThrough ? emptyRegion() : nullptr);
    gtk_widget_set_opacity(GTK_WIDGET(window_), clickThrough ? kClickThroughOpacity : 1.0);
    place();
    if (show == Show::Keep) return;
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    if (compact) {
      afterShow();
    } else {
      // A plain present after a hotkey or a later start's request can be
      // refused by focus-stealing prevention; the server's time is not.
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
      gtk_window_present_with_time(window_, gdk_x11_get_server_time(gdk));
    }
  }

  void hide() override { gtk_widget_hide(GTK_WIDGET(window_)); }

  void showNoActivate() override {
    gtk_window_set_focus_on_map(window_, FALSE);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_set_focus_on_map(window_, decorated_);
    afterShow();
    reportCovered(false);
  }

  bool fullscreenInFront() override {
    GdkDisplay* gdk = gtk_widget_get_display(GTK_WIDGET(window_));
    gdk_x11_display_error_trap_push(gdk);
    bool inFront = activeIsFullscreen();
    gdk_x11_display_error_trap_pop_ignored(gdk);
    return inFront;
  }

  std::optional<Rect> visibleClient() override {
    if (std::this_thread::get_id() == uiThread_) return viewableArea(display_, xid_);
    // Other threads (the input thread) ask through a connection of their own.
    thread_local Display* own = XOpenDisplay(displayName_.c_str());
    if (own == nullptr) return std::nullopt;
    return viewableArea(own, xid_);
  }

  double deviceScale() override { return scale_; }

 private:
  struct Atoms {
    Atom frameExtents, workArea, activeWindow, windowType, typeDesktop, typeDock, state, fullscreen;
  };

  static cairo_region_t* emptyRegion() {
    static cairo_region_t* empty = cairo_region_create();
    return empty;
  }

  void place() {
    scale_ = gdk_window_get_scale_factor(gtk_widget_get_window(GTK_WIDGET(window_)));
    gtk_window_resize(window_, placed_.clientWidth, placed_.clientHeight);
    gtk_window_move(window_, placed_.frame.x, placed_.frame.y);
  }

  // A window manager may forget the place and the layer of an unmapped window.
  void afterShow() {
    if (decorated_) return;
    gtk_window_set_keep_above(window_, TRUE);
    gtk_window_move(window_, placed_.frame.x, placed_.frame.y);
  }

  // _NET_FRAME_EXTENTS in layout pixels, kept for the window's current
  // decoration; true when they changed.
  bool readExtents() {
    std::vector<unsigned long> sides = longProperty(display_, xid_, atoms_.frameExtents, XA_CARDINAL);
    if (sides.size() != 4) return false;
    FrameExtents now = layoutExtents(FrameExtents{static_cast<int>(sides[0]), static_cast<int>(sides[1]),
                                                  static_cast<int>(sides[2]), static_cast<int>(sides[3])},
                                     scale_.load());
    FrameExtents& kept = extents_[decorated_ ? 1 : 0];
    if (kept == now) return false;
    kept = now;
    return true;
  }

  bool activeIsFullscreen() {
    std::vector<unsigned long> active = longProperty(display_, root_, atoms_.activeWindow, XA_WINDOW);
    if (active.empty() || active[0] == 0 || active[0] == xid_) return false;
    const Window window = active[0];
    std::vector<unsigned long> types = longProperty(display_, window, atoms_.windowType, XA_ATOM);
    if (holds(types, atoms_.typeDesktop) || holds(types, atoms_.typeDock)) return false;
    if (holds(longProperty(display_, window, atoms_.state, XA_ATOM), atoms_.fullscreen)) return true;
    std::optional<Rect> client = viewableArea(display_, window);
    if (!client) return false;
    std::vector<unsigned long> sides = longProperty(display_, window, atoms_.frameExtents, XA_CARDINAL);
    Rect frame = *client;
    if (sides.size() == 4) {
      frame = Rect{client->x - static_cast<int>(sides[0]), client->y - static_cast<int>(sides[2]),
                   client->width + static_cast<int>(sides[0] + sides[1]),
                   client->height + static_cast<int>(sides[2] + sides[3])};
    }
    return frame == monitorAt(frame);
  }

  // The device-pixel rectangle of the monitor under the middle of frame.
  Rect monitorAt(const Rect& frame) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    const int s = std::max(1, scale_.load());
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_point(display, (frame.x + frame.width / 2) / s, (frame.y + frame.height / 2) / s);
    if (monitor == nullptr) return {};
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const int m = gdk_monitor_get_scale_factor(monitor);
    return Rect{area.x * m, area.y * m, area.width * m, area.height * m};
  }

  static GdkFilterReturn onXEvent(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11ModeWindow*>(data);
    auto* event = static_cast<XEvent*>(native);
    if (event->type != PropertyNotify) return GDK_FILTER_CONTINUE;
    const XPropertyEvent& property = event->xproperty;
    if (property.window == self->root_ && property.atom == self->atoms_.workArea) {
      onPlaceChanged(self);
    } else if (property.window == self->xid_ && property.atom == self->atoms_.frameExtents && self->readExtents()) {
      onPlaceChanged(self);
    }
    return GDK_FILTER_CONTINUE;
  }

  static void onPlaceChanged(gpointer data) {
    auto* self = static_cast<X11ModeWindow*>(data);
    if (self->events_.placeChanged) self->events_.placeChanged();
  }

  void reportCovered(bool covered) {
    covered_ = covered;
    if (events_.covered) events_.covered(covered);
  }

  static gboolean onVisibility(GtkWidget*, GdkEventVisibility* event, gpointer data) {
    auto* self = static_cast<X11ModeWindow*>(data);
    const bool covered = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
    if (covered != self->covered_) self->reportCovered(covered);
    return FALSE;
  }

  static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<X11ModeWindow*>(data);
    const bool iconified = event->changed_mask & event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    if (iconified && self->events_.minimised) self->events_.minimised();
    return FALSE;
  }

  GtkWindow* window_;
  ModeWindowEvents events_;
  std::thread::id uiThread_;
  Display* display_ = nullptr;
  Window xid_ = 0;
  Window root_ = 0;
  std::string displayName_;
  Atoms atoms_{};
  std::atomic<int> scale_{1};
  bool decorated_ = true;
  bool covered_ = false;
  std::optional<WindowMode> applied_;
  Placement placed_{};
  FrameExtents extents_[2]{};  // bare, decorated
};

}  // namespace

std::unique_ptr<ModeWindow> createModeWindow(WebView& view, ModeWindowEvents events) {
  auto* window = static_cast<GtkWindow*>(view.nativeWindow());
  gtk_widget_realize(GTK_WIDGET(window));
  return std::make_unique<X11ModeWindow>(window, std::move(events));
}

void everySeconds(unsigned period, std::function<void()> fn) {
  g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, period,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_CONTINUE;
      },
      new std::function<void()>(std::move(fn)), +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace cm
