#pragma once
// Virtual-key codes for every X keycode (evdev code + 8), built from the
// keyboard's first group. Hotkeys find F and H by their letters on a Latin
// layout and by their position on any other, as Windows does.
#include <array>
#include <cstdint>
#include <functional>

namespace cm {

using KeyTable = std::array<std::uint8_t, 256>;

// The X keycode of an evdev key code.
inline constexpr unsigned kEvdevToX = 8;

// firstGroupSym gives a keycode's unshifted keysym in the first group
// (0 for none). A layout whose letter keys mostly give no Latin letters
// (Cyrillic, Greek …) has its letter keys named by their US position.
KeyTable keyTableFrom(const std::function<unsigned long(unsigned keycode)>& firstGroupSym);

// The table of a keyboard with no keymap to read: every key by its position.
KeyTable positionalKeyTable();

}  // namespace cm
