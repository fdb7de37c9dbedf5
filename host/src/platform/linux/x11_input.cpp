// The input thread on X11: raw XInput2 events of the whole desktop, turned
// into the counter's keyboard and mouse records.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdk.h>
#include <poll.h>
#include <pthread.h>

// Xlib defines Status as a macro; the host's own Status is meant below.
#undef Status

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/input_threads.h"
#include "platform/linux/repeat_guard.h"
#include "platform/linux/x11_keymap.h"

namespace cm {

namespace {

using Clock = std::chrono::steady_clock;

// A cursor read costs a server round trip, so motion is measured between
// positions read at most this often.
constexpr auto kPointerInterval = std::chrono::milliseconds(4);
// Waking for every raw motion event of an 8000 Hz mouse costs a visible share
// of a core. After a motion event the thread stops taking raw motion for
// this long and then reads where the pointer went meanwhile: a burst costs
// one wake-up and one read an interval, whatever the mouse's rate. The
// travel of a pause is the device's that began it: software and a hand
// moving the pointer within the same 40 ms are not told apart.
constexpr auto kMotionPause = std::chrono::milliseconds(40);

using RawMask = std::array<unsigned char, XIMaskLen(XI_LASTEVENT)>;

// The raw events the thread takes from the master devices (selecting all
// devices would deliver every event twice); motion can be left out.
RawMask rawMask(bool motion) {
  RawMask mask{};
  XISetMask(mask.data(), XI_RawKeyPress);
  XISetMask(mask.data(), XI_RawKeyRelease);
  XISetMask(mask.data(), XI_RawButtonPress);
  if (motion) XISetMask(mask.data(), XI_RawMotion);
  return mask;
}

class XInputReader {
 public:
  XInputReader(Display* display, int opcode, Counter& counter)
      : display_(display), root_(DefaultRootWindow(display)), opcode_(opcode), counter_(counter), keymap_(display) {
    xtestProperty_ = XInternAtom(display_, "XTEST Device", False);
    readDevices();
  }

  // Keys seen going down and not yet up answer at once, even when the events
  // are read a little late and the key is already released; keys held since
  // before the thread started are asked of the server.
  bool isKeyDown(std::uint8_t vk) {
    const KeyTable& vkOf = keymap_.table();
    for (int code = 0; code < 256; ++code) {
      if (down_[code] && vkOf[code] == vk) return true;
    }
    char keys[32];
    XQueryKeymap(display_, keys);
    for (int code = 0; code < 256; ++code) {
      bool down = (static_cast<unsigned char>(keys[code / 8]) >> (code % 8)) & 1;
      if (down && vkOf[code] == vk) return true;
    }
    return false;
  }

  [[noreturn]] void run() {
    for (;;) {
      if (motionPaused_) {
        if (XPending(display_) == 0) waitForEvents(resumeAt_);
        if (Clock::now() >= resumeAt_) {
          resumeMotion();
          continue;
        }
        if (XPending(display_) == 0) continue;
      }
      XEvent event;
      XNextEvent(display_, &event);
      handle(event);
    }
  }

 private:
  // Keys and clicks still wake the thread while motion is paused.
  void waitForEvents(Clock::time_point until) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left));
  }

  void selectMotion(bool on) {
    RawMask mask = rawMask(on);
    XIEventMask masks[] = {{XIAllMasterDevices, static_cast<int>(mask.size()), mask.data()}};
    XISelectEvents(display_, root_, masks, 1);
  }

  void pauseMotion() {
    motionPaused_ = true;
    resumeAt_ = Clock::now() + kMotionPause;
    selectMotion(false);
    XFlush(display_);
  }

  // Measures where the pointer went while paused (the read also sends the
  // new selection); a burst still under way pauses again at its next event.
  void resumeMotion() {
    motionPaused_ = false;
    selectMotion(true);
    measureMotion();
  }

  void handle(XEvent& event) {
    if (keymap_.handle(event)) return;
    XGenericEventCookie* cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != opcode_) return;
    // Motion queued before the pause took effect: the read at its end measures it.
    if (cookie->evtype == XI_RawMotion && motionPaused_) return;
    if (!XGetEventData(display_, cookie)) return;
    if (cookie->evtype == XI_HierarchyChanged) {
      readDevices();
    } else {
      auto* raw = static_cast<XIRawEvent*>(cookie->data);
      bool key = cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease;
      if (key && raw->detail >= 0 && raw->detail < 256) down_[raw->detail] = cookie->evtype == XI_RawKeyPress;
      bool repeat = key && repeats_.isRepeat(raw->sourceid, static_cast<unsigned>(raw->detail),
                                             cookie->evtype == XI_RawKeyPress, raw->time);
      if (!repeat) handleRaw(cookie->evtype, raw->detail, sourceOf(raw->sourceid));
    }
    XFreeEventData(display_, cookie);
  }

  void handleRaw(int type, int detail, Source source) {
    switch (type) {
      case XI_RawKeyPress:
      case XI_RawKeyRelease: {
        KeyRecord key;
        key.source = source;
        key.makeCode = static_cast<std::uint16_t>(detail);
        key.flags = type == XI_RawKeyRelease ? kKeyBreak : 0;
        key.vkey = detail >= 0 && detail < 256 ? keymap_.table()[detail] : 0xFF;
        counter_.keyboard(key);
        break;
      }
      case XI_RawButtonPress:
        if (std::uint16_t flags = buttonFlag(detail)) {
          readPointer(source, flags);
        } else {
          motion(source);  // the wheel only moves the pointer, if anything
        }
        break;
      case XI_RawMotion:
        motion(source);
        break;
    }
  }

  static std::uint16_t buttonFlag(int button) {
    switch (button) {
      case 1: return kLeftDown;
      case 2: return kMiddleDown;
      case 3: return kRightDown;
      case 8: return kButton4Down;
      case 9: return kButton5Down;
      default: return 0;  // 4 to 7 are the wheel
    }
  }

  void motion(Source source) {
    if (motionPaused_) return;  // a wheel turn while paused
    if (Clock::now() - lastRead_ >= kPointerInterval) readPointer(source, 0);
    pendingSource_ = source;
    pauseMotion();
  }

  void measureMotion() { readPointer(pendingSource_, 0); }

  void readPointer(Source source, std::uint16_t buttonFlags) {
    MouseRecord mouse;
    mouse.source = source;
    mouse.buttonFlags = buttonFlags;
    Window rootBack = 0, child = 0;
    int x = 0, y = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    if (XQueryPointer(display_, root_, &rootBack, &child, &x, &y, &winX, &winY, &mask)) mouse.cursor = Point{x, y};
    lastRead_ = Clock::now();
    counter_.mouse(mouse);
  }

  Source sourceOf(int device) {
    if (device < 0 || device >= static_cast<int>(xtest_.size())) readDevices();
    if (device < 0 || device >= static_cast<int>(xtest_.size())) return Source::Device;
    return xtest_[device] ? Source::Synthetic : Source::Device;
  }

  // Marks the devices through which software injects input (XTEST).
  void readDevices() {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    std::vector<bool> xtest;
    for (int i = 0; i < count; ++i) {
      int id = devices[i].deviceid;
      if (id < 0 || id > 0xFFFF) continue;
      if (id >= static_cast<int>(xtest.size())) xtest.resize(static_cast<std::size_t>(id) + 1, false);
      xtest[id] = isXtest(id);
    }
    if (devices) XIFreeDeviceInfo(devices);
    xtest_ = std::move(xtest);
  }

  bool isXtest(int device) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool xtest = XIGetProperty(display_, device, xtestProperty_, 0, 1, False, AnyPropertyType, &type, &format, &items,
                               &after, &data) == Success &&
                 items > 0 && format == 8 && data[0] != 0;
    if (data) XFree(data);
    return xtest;
  }

  Display* display_;
  Window root_;
  int opcode_;
  Counter& counter_;
  Atom xtestProperty_ = None;
  X11Keymap keymap_;
  RepeatGuard repeats_;
  std::array<bool, 256> down_{};  // by keycode, from the raw events
  std::vector<bool> xtest_;
  bool motionPaused_ = false;
  Clock::time_point resumeAt_{};
  Source pendingSource_ = Source::Device;
  Clock::time_point lastRead_{};
};

Result<int> selectRawEvents(Display* display) {
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
    return fail("the X server has no XInput extension");
  }
  // From 2.1 on, raw events arrive even while another client holds a grab.
  int major = 2, minor = 2;
  if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
    return fail("the X server offers XInput " + std::to_string(major) + "." + std::to_string(minor) +
                ", raw input needs 2.1");
  }
  Window root = DefaultRootWindow(display);
  RawMask raw = rawMask(true);
  unsigned char hierarchy[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(hierarchy, XI_HierarchyChanged);
  XIEventMask masks[] = {{XIAllMasterDevices, static_cast<int>(raw.size()), raw.data()},
                         {XIAllDevices, sizeof hierarchy, hierarchy}};
  if (XISelectEvents(display, root, masks, 2) != Success) return fail("cannot select raw input events");
  XSync(display, False);
  return opcode;
}

}  // namespace

std::future<Status> startX11Input(Counter& counter, CounterCallbacks callbacks) {
  auto report = std::make_shared<std::promise<Status>>();
  std::future<Status> future = report->get_future();
  GdkDisplay* gdk = gdk_display_get_default();
  std::string name = gdk ? gdk_display_get_name(gdk) : "";
  std::thread([&counter, callbacks = std::move(callbacks), report, name]() mutable {
    pthread_setname_np(pthread_self(), "cm-input");  // found by name in benchmarks
    Display* display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (display == nullptr) {
      report->set_value(fail("cannot open the display \"" + name + "\" for reading input"));
      return;
    }
    auto opcode = selectRawEvents(display);
    if (!opcode) {
      XCloseDisplay(display);
      report->set_value(opcode.error());
      return;
    }
    XInputReader reader(display, opcode.value(), counter);
    callbacks.isKeyDown = [&reader](std::uint8_t vk) { return reader.isKeyDown(vk); };
    counter.setCallbacks(std::move(callbacks));
    report->set_value(Status{});
    reader.run();
  }).detach();
  return future;
}

}  // namespace cm
