#include "platform/linux/key_table.h"

#include <X11/keysym.h>
#include <linux/input.h>
#include <gtest/gtest.h>

#include <map>

#include "core/counter.h"
#include <string>

namespace cm {
namespace {

// A first group as the keymap gives it: the keysym of each evdev letter key,
// the rest of the keyboard as on a US one.
using Layout = std::map<unsigned, unsigned long>;

const std::string kQwerty = "qwertyuiopasdfghjklzxcvbnm";
constexpr unsigned kLetterCodes[] = {KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O,
                                     KEY_P, KEY_A, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K,
                                     KEY_L, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M};

Layout letters(const std::string& order) {
  Layout layout{{KEY_LEFTCTRL, XK_Control_L}, {KEY_LEFTALT, XK_Alt_L}, {KEY_SEMICOLON, XK_semicolon}};
  for (std::size_t i = 0; i < order.size(); ++i) layout[kLetterCodes[i]] = static_cast<unsigned long>(order[i]);
  return layout;
}

Layout russian() {
  Layout layout = letters(kQwerty);
  const unsigned long cyrillic[] = {XK_Cyrillic_shorti, XK_Cyrillic_tse,  XK_Cyrillic_u,    XK_Cyrillic_ka,
                                    XK_Cyrillic_ie,     XK_Cyrillic_en,   XK_Cyrillic_ghe,  XK_Cyrillic_sha,
                                    XK_Cyrillic_shcha,  XK_Cyrillic_ze,   XK_Cyrillic_ef,   XK_Cyrillic_yeru,
                                    XK_Cyrillic_ve,     XK_Cyrillic_a,    XK_Cyrillic_pe,   XK_Cyrillic_er,
                                    XK_Cyrillic_o,      XK_Cyrillic_el,   XK_Cyrillic_de,   XK_Cyrillic_ya,
                                    XK_Cyrillic_che,    XK_Cyrillic_es,   XK_Cyrillic_em,   XK_Cyrillic_i,
                                    XK_Cyrillic_te,     XK_Cyrillic_softsign};
  for (std::size_t i = 0; i < std::size(kLetterCodes); ++i) layout[kLetterCodes[i]] = cyrillic[i];
  layout[KEY_SEMICOLON] = XK_Cyrillic_zhe;
  return layout;
}

KeyTable tableOf(const Layout& layout) {
  return keyTableFrom([&layout](unsigned keycode) -> unsigned long {
    auto it = layout.find(keycode - kEvdevToX);
    return it == layout.end() ? 0 : it->second;
  });
}

std::uint8_t vkAt(const KeyTable& table, unsigned evdev) { return table[evdev + kEvdevToX]; }

TEST(KeyTable, HotkeyLettersOnEveryLayout) {
  struct Row {
    const char* name;
    Layout layout;
    unsigned fKey, hKey;  // where F and H are
  };
  Row rows[] = {
      {"us", letters(kQwerty), KEY_F, KEY_H},
      {"fr (azerty)", letters("azertyuiopqsdfghjklwxcvbn,"), KEY_F, KEY_H},
      {"us dvorak", letters("',.pyfgcrlaoeuidhtn;qjkxbm"), KEY_Y, KEY_J},
      {"ru: by position", russian(), KEY_F, KEY_H},
      {"no keymap at all: by position", Layout{}, KEY_F, KEY_H},
  };
  for (const Row& row : rows) {
    KeyTable table = tableOf(row.layout);
    EXPECT_EQ(vkAt(table, row.fKey), kVkF) << row.name;
    EXPECT_EQ(vkAt(table, row.hKey), kVkH) << row.name;
    EXPECT_EQ(vkAt(table, KEY_LEFTCTRL), kVkControl) << row.name;
    EXPECT_EQ(vkAt(table, KEY_LEFTALT), kVkMenu) << row.name;
    int fs = 0;
    for (unsigned code = 0; code < table.size(); ++code) fs += table[code] == kVkF;
    EXPECT_EQ(fs, 1) << row.name << ": one key gives F";
  }
}

TEST(KeyTable, AzertyKeepsItsOwnLetters) {
  KeyTable table = tableOf(letters("azertyuiopqsdfghjklwxcvbn,"));
  EXPECT_EQ(vkAt(table, KEY_Q), 'A');
  EXPECT_EQ(vkAt(table, KEY_A), 'Q');
  EXPECT_NE(vkAt(table, KEY_M), 'M');  // the comma key there
}

TEST(KeyTable, CyrillicKeysOutsideTheLettersKeepCodesOfTheirOwn) {
  KeyTable table = tableOf(russian());
  EXPECT_NE(vkAt(table, KEY_SEMICOLON), vkAt(table, KEY_L));
  EXPECT_GE(vkAt(table, KEY_SEMICOLON), 0xE9);
}

}  // namespace
}  // namespace cm
