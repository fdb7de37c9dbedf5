#pragma once
// The activity counter: key presses, mouse button presses and cursor travel,
// fed with keyboard and mouse records shaped like the Windows raw input ones.
// keyboard() and mouse() belong to the input thread; take() and setPaused()
// may be called from any other thread.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "core/quiet_spell.h"

namespace cm {

// Whether the input came from a real device or was synthesised by software.
enum class Source { Device, Synthetic };

// RAWKEYBOARD flags.
inline constexpr std::uint16_t kKeyBreak = 0x0001;  // RI_KEY_BREAK: key release
inline constexpr std::uint16_t kKeyE0 = 0x0002;     // RI_KEY_E0

// RAWMOUSE button-down flags.
inline constexpr std::uint16_t kLeftDown = 0x0001;
inline constexpr std::uint16_t kRightDown = 0x0004;
inline constexpr std::uint16_t kMiddleDown = 0x0010;
inline constexpr std::uint16_t kButton4Down = 0x0040;
inline constexpr std::uint16_t kButton5Down = 0x0100;

// Virtual-key codes the counter looks at.
inline constexpr std::uint8_t kVkControl = 0x11;
inline constexpr std::uint8_t kVkMenu = 0x12;  // Alt
inline constexpr std::uint8_t kVkF = 0x46;
inline constexpr std::uint8_t kVkH = 0x48;

struct KeyRecord {
  Source source = Source::Device;
  std::uint16_t makeCode = 0;
  std::uint16_t flags = 0;  // kKeyBreak, kKeyE0
  std::uint16_t vkey = 0;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct MouseRecord {
  Source source = Source::Device;
  std::uint16_t buttonFlags = 0;
  // Cursor position in physical screen pixels read for this event;
  // empty when it could not be read, which drops the whole event.
  std::optional<Point> cursor;
};

struct Counts {
  std::int64_t keys = 0;
  std::int64_t clicks = 0;
  double metres = 0;
};

struct CounterCallbacks {
  // Called with kVkF or kVkH on a first press while Ctrl and Alt are down.
  // Must only hand the key to the UI thread.
  std::function<void(std::uint8_t vk)> onHotkey;
  // Called on the input thread for every left-button press with the cursor position.
  std::function<bool(std::int32_t x, std::int32_t y)> onLeftDown;
  // Whether the key is down right now (asked only for a first press of F or H).
  std::function<bool(std::uint8_t vk)> isKeyDown;
  // Called on the input thread with the first count after a quiet spell, so
  // the page is woken. Must only hand the wake to the UI thread.
  std::function<void()> onWake;
  // The clock of the quiet spell; the steady clock when empty (tests set one).
  std::function<SteadyClock::time_point()> now;
};

class Counter {
 public:
  // Set once before the input thread starts.
  void setCallbacks(CounterCallbacks callbacks);

  void keyboard(const KeyRecord& record);
  void mouse(const MouseRecord& record);

  // Returns and resets the counts; travel is converted to metres at dpi.
  Counts take(double dpi);
  void setPaused(bool paused);
  bool paused() const;
  // Any thread: whether no count arrived for a whole quiet spell.
  bool quiet() const;

 private:
  mutable std::mutex mu_;
  std::int64_t keys_ = 0;
  std::int64_t clicks_ = 0;
  double pixels_ = 0;
  bool paused_ = false;
  QuietSpell spell_;

  // Input thread only.
  std::array<bool, 256> held_{};
  Point lastPos_;
  bool haveLast_ = false;
  CounterCallbacks callbacks_;

  // Adds n to one of the counts unless counting is paused; true when it counted.
  template <typename T, typename N>
  bool add(T& count, N n) {
    std::lock_guard lock(mu_);
    if (paused_) return false;
    count += n;
    return true;
  }
  SteadyClock::time_point now() const;
  // Input thread, after a count: wakes the page when it ends a quiet spell.
  void counted();
};

}  // namespace cm
