#include "platform/linux/repeat_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cm {
namespace {

struct Key {
  int device;
  unsigned code;
  bool press;
  unsigned long ms;
};

// The presses each sequence lets through as new presses.
int presses(const std::vector<Key>& keys) {
  RepeatGuard guard;
  int n = 0;
  for (const Key& k : keys) {
    if (!guard.isRepeat(k.device, k.code, k.press, k.ms) && k.press) ++n;
  }
  return n;
}

TEST(RepeatGuard, NestedServerRepeatsAreNoPresses) {
  struct Row {
    const char* name;
    std::vector<Key> keys;
    int presses;
  };
  std::vector<Key> held = {{2, 38, true, 1000}};
  for (unsigned long t = 1500; t < 3000; t += 33) {
    held.push_back({2, 38, false, t});
    held.push_back({2, 38, true, t});
  }
  held.push_back({2, 38, false, 3010});
  Row rows[] = {
      {"a key held 2 s through Xephyr", held, 1},
      {"release and press 4 ms apart", {{2, 38, true, 0}, {2, 38, false, 100}, {2, 38, true, 104}}, 1},
      {"a quick double tap, 30 ms apart", {{2, 38, true, 0}, {2, 38, false, 60}, {2, 38, true, 90}}, 2},
      {"another key at once", {{2, 38, true, 0}, {2, 38, false, 50}, {2, 39, true, 50}}, 2},
      {"the same key on another device", {{2, 38, true, 0}, {2, 38, false, 50}, {3, 38, true, 50}}, 2},
      {"press, press: no release between", {{2, 38, true, 0}, {2, 38, true, 1}}, 2},
  };
  for (const Row& row : rows) EXPECT_EQ(presses(row.keys), row.presses) << row.name;
}

}  // namespace
}  // namespace cm
