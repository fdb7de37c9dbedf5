#include "core/counter.h"

#include <bit>
#include <cmath>

namespace cm {

namespace {

constexpr std::uint16_t kFakeShiftLeft = 0x2A;
constexpr std::uint16_t kFakeShiftRight = 0x36;
constexpr std::uint16_t kButtonDownMask =
    kLeftDown | kRightDown | kMiddleDown | kButton4Down | kButton5Down;
// A jump this long between two events is a teleport (warp, screen switch), not travel.
constexpr double kMaxStep = 3000;
constexpr double kMetresPerInch = 0.0254;

}  // namespace

void Counter::setCallbacks(CounterCallbacks callbacks) { callbacks_ = std::move(callbacks); }

void Counter::keyboard(const KeyRecord& record) {
  std::uint8_t vk = record.vkey & 0xFF;
  if (vk == 0xFF) return;
  // Windows wraps extended keys in fake Shift presses; they change nothing.
  if ((record.flags & kKeyE0) && (record.makeCode == kFakeShiftLeft || record.makeCode == kFakeShiftRight)) return;
  if (record.flags & kKeyBreak) {
    held_[vk] = false;
    return;
  }
  if (!held_[vk] && record.source == Source::Device) {
    if (add(keys_, 1)) counted();
    if ((vk == kVkF || vk == kVkH) && callbacks_.isKeyDown && callbacks_.onHotkey &&
        callbacks_.isKeyDown(kVkControl) && callbacks_.isKeyDown(kVkMenu)) {
      callbacks_.onHotkey(vk);
    }
  }
  held_[vk] = true;
}

void Counter::mouse(const MouseRecord& record) {
  if (!record.cursor) return;
  Point pos = *record.cursor;
  bool device = record.source == Source::Device;
  if (haveLast_ && device && (pos.x != lastPos_.x || pos.y != lastPos_.y)) {
    double dx = static_cast<double>(static_cast<std::int32_t>(
        static_cast<std::uint32_t>(pos.x) - static_cast<std::uint32_t>(lastPos_.x)));
    double dy = static_cast<double>(static_cast<std::int32_t>(
        static_cast<std::uint32_t>(pos.y) - static_cast<std::uint32_t>(lastPos_.y)));
    double d = std::sqrt(dx * dx + dy * dy);
    if (d < kMaxStep && add(pixels_, d)) counted();
  }
  lastPos_ = pos;
  haveLast_ = true;
  if (!device) return;
  std::uint16_t buttons = record.buttonFlags & kButtonDownMask;
  if (buttons == 0) return;
  if (add(clicks_, std::popcount(buttons))) counted();
  if ((record.buttonFlags & kLeftDown) && callbacks_.onLeftDown) callbacks_.onLeftDown(pos.x, pos.y);
}

Counts Counter::take(double dpi) {
  std::lock_guard lock(mu_);
  if (!(dpi > 0)) dpi = 96;
  Counts counts{keys_, clicks_, pixels_ / dpi * kMetresPerInch};
  keys_ = 0;
  clicks_ = 0;
  pixels_ = 0;
  return counts;
}

void Counter::setPaused(bool paused) {
  std::lock_guard lock(mu_);
  paused_ = paused;
}

bool Counter::paused() const {
  std::lock_guard lock(mu_);
  return paused_;
}

bool Counter::quiet() const { return spell_.quiet(now()); }

SteadyClock::time_point Counter::now() const { return callbacks_.now ? callbacks_.now() : SteadyClock::now(); }

void Counter::counted() {
  if (spell_.count(now()) && callbacks_.onWake) callbacks_.onWake();
}

}  // namespace cm
