#pragma once
// Virtual-key codes for X keysyms, so the counter sees the codes it knows
// (letters, Ctrl, Alt) and every other key gets a stable code below 0xFF.
#include <cstdint>

namespace cm {

// keysym is the key's unshifted keysym (group 0, level 0); keycode breaks ties
// for keys without a code of their own.
std::uint8_t virtualKeyFor(unsigned long keysym, unsigned keycode);

}  // namespace cm
