#include "platform/linux/evdev_caps.h"

#include <linux/input.h>
#include <gtest/gtest.h>

#include "../core/temp_dir.h"
#include "../support/fake_input_tree.h"

namespace cm {
namespace {

TEST(EvdevCaps, SysfsBitmapsReadMostSignificantWordFirst) {
  // A real keyboard's key map: bit 0 of the rightmost word is key 0.
  auto keys = Bitmap::fromSysfs("402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe");
  ASSERT_TRUE(keys);
  EXPECT_TRUE(keys->has(KEY_ESC));
  EXPECT_FALSE(keys->has(0));
  EXPECT_TRUE(keys->has(KEY_A));
  EXPECT_TRUE(keys->has(KEY_F));
  EXPECT_FALSE(keys->has(KEY_MAX));
  auto ev = Bitmap::fromSysfs("120013\n");
  ASSERT_TRUE(ev);
  EXPECT_TRUE(ev->has(EV_KEY));
  EXPECT_FALSE(ev->has(EV_REL));
  for (const char* bad : {"", "xyz", "12 g", "11111111111111111"}) EXPECT_FALSE(Bitmap::fromSysfs(bad)) << bad;
}

TEST(EvdevCaps, KindsFromCapabilities) {
  struct Row {
    const char* name;
    test::FakeCaps caps;
    unsigned kinds;
  };
  Row rows[] = {
      {"keyboard", test::keyboardCaps(), kKeyboard},
      {"mouse", test::mouseCaps(), kMouse},
      {"touchpad", test::touchpadCaps(), kTouchpad},
      {"power button", test::powerButtonCaps(), 0},
      {"keyboard with a pointer (a wireless receiver)",
       {test::sysfsBits({EV_KEY, EV_REL}), test::sysfsBits({KEY_Q, KEY_A, KEY_Z, KEY_E, KEY_F, KEY_H, BTN_LEFT}),
        test::sysfsBits({REL_X, REL_Y}), "0"},
       kKeyboard | kMouse},
      {"a wheel without buttons", {test::sysfsBits({EV_REL}), "0", test::sysfsBits({REL_X, REL_Y}), "0"}, 0},
  };
  test::TempDir dir;
  test::FakeInputTree tree(dir.path());
  int n = 0;
  for (const Row& row : rows) {
    std::string name = "event" + std::to_string(n++);
    tree.add(name, row.caps);
    auto caps = capsFromSysfs(tree.sysfs(), name);
    ASSERT_TRUE(caps) << row.name;
    EXPECT_EQ(kindsOf(*caps), row.kinds) << row.name;
    EXPECT_FALSE(isVirtualDevice(tree.sysfs(), name)) << row.name;
  }
  tree.add("event20", test::keyboardCaps(), true);
  EXPECT_TRUE(isVirtualDevice(tree.sysfs(), "event20"));
  EXPECT_FALSE(capsFromSysfs(tree.sysfs(), "event99"));
}

TEST(EvdevCaps, MouseDpiFromUdev) {
  struct Row {
    const char* text;
    std::optional<double> dpi;
  };
  Row rows[] = {{"1000", 1000},
                {"800@125", 800},
                {"400@125 *800@125 1600@125", 800},
                {"*1600@1000 3200@1000", 1600},
                {"400 800", std::nullopt},
                {"", std::nullopt},
                {"abc", std::nullopt},
                {"0", std::nullopt}};
  for (const Row& row : rows) EXPECT_EQ(parseMouseDpi(row.text), row.dpi) << row.text;
}

}  // namespace
}  // namespace cm
