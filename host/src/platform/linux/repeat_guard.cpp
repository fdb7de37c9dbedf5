#include "platform/linux/repeat_guard.h"

namespace cm {

bool RepeatGuard::isRepeat(int device, unsigned keycode, bool press, unsigned long timeMs) {
  bool repeat = press && released_ && device == device_ && keycode == keycode_ && timeMs - at_ <= kRepeatWithinMs;
  released_ = !press;
  device_ = device;
  keycode_ = keycode;
  at_ = timeMs;
  return repeat;
}

}  // namespace cm
