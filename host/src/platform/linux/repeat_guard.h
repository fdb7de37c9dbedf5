#pragma once
// A held key through a nested X server (Xephyr, some remote desktops)
// arrives as a release and a press of the same key a moment apart, many
// times a second. A press that follows a release of the same key from the
// same device within a few milliseconds is such a repeat: no hand is that
// quick.
#include <cstdint>

namespace cm {

inline constexpr unsigned long kRepeatWithinMs = 4;

class RepeatGuard {
 public:
  // Takes every key event with its device and the server's time in
  // milliseconds; true for a press that is the second half of a repeat.
  bool isRepeat(int device, unsigned keycode, bool press, unsigned long timeMs);

 private:
  bool released_ = false;
  int device_ = 0;
  unsigned keycode_ = 0;
  unsigned long at_ = 0;
};

}  // namespace cm
