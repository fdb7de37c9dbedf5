#include "platform/linux/key_table.h"

#include <X11/keysym.h>

#include "platform/linux/x11_keys.h"

namespace cm {

namespace {

constexpr unsigned long kNoSymbol = 0;  // NoSymbol, which lives in X.h

// The US letter at each evdev letter key (KEY_Q = 16 …), and the modifiers.
struct Position {
  unsigned evdev;
  std::uint8_t vk;
};

constexpr Position kPositions[] = {
    {16, 'Q'}, {17, 'W'}, {18, 'E'}, {19, 'R'}, {20, 'T'}, {21, 'Y'}, {22, 'U'}, {23, 'I'}, {24, 'O'},
    {25, 'P'}, {30, 'A'}, {31, 'S'}, {32, 'D'}, {33, 'F'}, {34, 'G'}, {35, 'H'}, {36, 'J'}, {37, 'K'},
    {38, 'L'}, {44, 'Z'}, {45, 'X'}, {46, 'C'}, {47, 'V'}, {48, 'B'}, {49, 'N'}, {50, 'M'},
};
constexpr unsigned kLetterKeys = sizeof kPositions / sizeof kPositions[0];

// Keys found by position when the keymap names nothing for them.
constexpr Position kModifiers[] = {
    {29, 0x11}, {97, 0x11},   // Ctrl
    {56, 0x12}, {100, 0x12},  // Alt, AltGr
    {42, 0x10}, {54, 0x10},   // Shift
};

bool isLatinLetter(unsigned long sym) { return (sym >= XK_a && sym <= XK_z) || (sym >= XK_A && sym <= XK_Z); }

std::uint8_t positionOf(unsigned keycode) {
  for (const Position& p : kPositions) {
    if (p.evdev + kEvdevToX == keycode) return p.vk;
  }
  for (const Position& p : kModifiers) {
    if (p.evdev + kEvdevToX == keycode) return p.vk;
  }
  return 0;
}

}  // namespace

KeyTable keyTableFrom(const std::function<unsigned long(unsigned keycode)>& firstGroupSym) {
  unsigned latin = 0;
  for (const Position& p : kPositions) {
    if (isLatinLetter(firstGroupSym(p.evdev + kEvdevToX))) ++latin;
  }
  bool latinLayout = latin * 2 > kLetterKeys;
  KeyTable table{};
  for (unsigned code = 0; code < table.size(); ++code) {
    unsigned long sym = code >= kEvdevToX ? firstGroupSym(code) : kNoSymbol;
    std::uint8_t position = positionOf(code);
    bool byPosition = position != 0 && (sym == kNoSymbol || (!latinLayout && !isLatinLetter(sym) && position >= 'A'));
    table[code] = byPosition ? position : virtualKeyFor(sym, code);
  }
  return table;
}

KeyTable positionalKeyTable() {
  return keyTableFrom([](unsigned) { return static_cast<unsigned long>(kNoSymbol); });
}

}  // namespace cm
