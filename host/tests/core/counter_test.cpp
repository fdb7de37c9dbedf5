#include "core/counter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <array>
#include <atomic>
#include <cctype>
#include <thread>
#include <string>
#include <vector>

namespace cm {
namespace {

// One input event of a scripted sequence, or a pause switch.
struct Step {
  enum class Kind { Key, Mouse, Pause, Resume } kind;
  KeyRecord key{};
  MouseRecord mouse{};
};

constexpr std::uint8_t kVkA = 0x41;
constexpr std::uint8_t kVkInsert = 0x2D;
constexpr std::uint8_t kVkShift = 0x10;

Step press(std::uint8_t vk, Source source = Source::Device) {
  return {Step::Kind::Key, KeyRecord{source, vk, 0, vk}, {}};
}
Step release(std::uint8_t vk) { return {Step::Kind::Key, KeyRecord{Source::Device, vk, kKeyBreak, vk}, {}}; }
Step key(std::uint16_t vk, std::uint16_t makeCode, std::uint16_t flags) {
  return {Step::Kind::Key, KeyRecord{Source::Device, makeCode, flags, vk}, {}};
}
Step at(std::int32_t x, std::int32_t y, std::uint16_t buttons = 0, Source source = Source::Device) {
  return {Step::Kind::Mouse, {}, MouseRecord{source, buttons, Point{x, y}}};
}
Step noCursor(std::uint16_t buttons) { return {Step::Kind::Mouse, {}, MouseRecord{Source::Device, buttons, {}}}; }
Step pause() { return {Step::Kind::Pause, {}, {}}; }
Step resume() { return {Step::Kind::Resume, {}, {}}; }

struct Case {
  std::string name;
  std::vector<Step> steps;
  std::int64_t keys;
  std::int64_t clicks;
  double pixels;
  std::vector<std::uint8_t> hotkeys;
  int leftDowns;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The keyboard as the platform sees it: every press and release of the script.
struct Keyboard {
  std::array<bool, 256> down{};
  void apply(const KeyRecord& k) {
    if (k.flags & kKeyE0 && (k.makeCode == 0x2A || k.makeCode == 0x36)) return;
    down[k.vkey & 0xFF] = !(k.flags & kKeyBreak);
  }
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"held key with auto-repeat counts once", {press(kVkA), press(kVkA), press(kVkA), release(kVkA)}, 1, 0, 0, {}, 0},
      {"press, release, press counts twice", {press(kVkA), release(kVkA), press(kVkA)}, 2, 0, 0, {}, 0},
      {"a release alone counts nothing", {release(kVkA)}, 0, 0, 0, {}, 0},
      {"extended key in fake Shift counts once",
       {key(kVkShift, 0x2A, kKeyE0), key(kVkInsert, 0x52, kKeyE0), key(kVkShift, 0x2A, kKeyE0 | kKeyBreak),
        key(kVkInsert, 0x52, kKeyE0 | kKeyBreak)},
       1, 0, 0, {}, 0},
      {"fake Shift release leaves a held Shift held",
       {key(kVkShift, 0x2A, 0), key(kVkShift, 0x2A, kKeyE0 | kKeyBreak), key(kVkShift, 0x2A, 0),
        key(kVkShift, 0x36, kKeyE0)},
       1, 0, 0, {}, 0},
      {"virtual key 0xFF counts nothing", {key(0xFF, 0x10, 0), key(0x1FF, 0x10, 0)}, 0, 0, 0, {}, 0},
      {"synthetic press counts nothing but holds the key",
       {press(kVkA, Source::Synthetic), press(kVkA), release(kVkA), press(kVkA)}, 1, 0, 0, {}, 0},
      {"Ctrl+Alt+F counts three and fires once",
       {press(kVkControl), press(kVkMenu), press(kVkF), press(kVkF), press(kVkF)}, 3, 0, 0, {kVkF}, 0},
      {"Ctrl+Alt+H fires H", {press(kVkMenu), press(kVkControl), press(kVkH)}, 3, 0, 0, {kVkH}, 0},
      {"F without Alt fires nothing", {press(kVkControl), press(kVkF)}, 2, 0, 0, {}, 0},
      {"paused: hotkey fires, nothing counts",
       {pause(), press(kVkControl), press(kVkMenu), press(kVkF)}, 0, 0, 0, {kVkF}, 0},
      {"synthetic F fires no hotkey",
       {press(kVkControl), press(kVkMenu), press(kVkF, Source::Synthetic)}, 2, 0, 0, {}, 0},
      {"first mouse event only sets the position", {at(100, 100)}, 0, 0, 0, {}, 0},
      {"travel is the straight-line distance", {at(0, 0), at(3, 4), at(3, 4), at(6, 8)}, 0, 0, 10, {}, 0},
      {"a jump just under 3000 counts", {at(0, 0), at(2121, 2121)}, 0, 0, 2999.54697, {}, 0},
      {"a jump of 3000 is dropped and measured on from there", {at(0, 0), at(3000, 0), at(3010, 0)}, 0, 0, 10, {}, 0},
      {"negative coordinates across monitors", {at(-1920, 500), at(-1900, 500)}, 0, 0, 20, {}, 0},
      {"two buttons in one event count two", {at(0, 0, kLeftDown | kRightDown)}, 0, 2, 0, {}, 1},
      {"all five buttons", {at(0, 0, 0x0155)}, 0, 5, 0, {}, 1},
      {"button-up flags and the wheel count nothing", {at(0, 0, 0x0002 | 0x0008 | 0x0020 | 0x0080 | 0x0200 | 0x0400 | 0x0800)}, 0, 0, 0, {}, 0},
      {"an event without a cursor is ignored whole", {at(0, 0), noCursor(kLeftDown), at(5, 0)}, 0, 0, 5, {}, 0},
      {"synthetic moves only follow the cursor",
       {at(0, 0), at(100, 0, kLeftDown, Source::Synthetic), at(110, 0)}, 0, 0, 10, {}, 0},
      {"paused: travel follows the cursor and left presses still report",
       {at(0, 0), pause(), at(500, 0, kLeftDown), resume(), at(510, 0)}, 0, 0, 10, {}, 1},
  };
  return table;
}

class CounterTable : public ::testing::TestWithParam<Case> {};

TEST_P(CounterTable, CountsTheSequence) {
  const Case& c = GetParam();
  Counter counter;
  Keyboard keyboard;
  std::vector<std::uint8_t> hotkeys;
  int leftDowns = 0;
  counter.setCallbacks({[&](std::uint8_t vk) { hotkeys.push_back(vk); },
                        [&](std::int32_t, std::int32_t) { return ++leftDowns > 0; },
                        [&](std::uint8_t vk) { return keyboard.down[vk]; }});
  for (const Step& step : c.steps) {
    switch (step.kind) {
      case Step::Kind::Key:
        keyboard.apply(step.key);
        counter.keyboard(step.key);
        break;
      case Step::Kind::Mouse: counter.mouse(step.mouse); break;
      case Step::Kind::Pause: counter.setPaused(true); break;
      case Step::Kind::Resume: counter.setPaused(false); break;
    }
  }
  Counts counts = counter.take(96);
  EXPECT_EQ(counts.keys, c.keys);
  EXPECT_EQ(counts.clicks, c.clicks);
  EXPECT_NEAR(counts.metres / 0.0254 * 96, c.pixels, 1e-3);
  EXPECT_EQ(hotkeys, c.hotkeys);
  EXPECT_EQ(leftDowns, c.leftDowns);
}

INSTANTIATE_TEST_SUITE_P(Sequences, CounterTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

TEST(CounterTake, ConvertsTravelToMetresAtTheGivenDpi) {
  struct Row {
    double dpi;
    double metres;
  };
  for (Row row : {Row{96, 0.254}, Row{144, 0.16933333}, Row{0, 0.254}}) {
    Counter counter;
    counter.mouse({Source::Device, 0, Point{0, 0}});
    counter.mouse({Source::Device, 0, Point{960, 0}});
    EXPECT_NEAR(counter.take(row.dpi).metres, row.metres, 1e-6) << "dpi " << row.dpi;
  }
}

TEST(CounterTake, TakeAfterTakeReturnsZeros) {
  Counter counter;
  counter.keyboard({Source::Device, 0x1E, 0, 0x41});
  counter.mouse({Source::Device, kLeftDown, Point{0, 0}});
  counter.mouse({Source::Device, 0, Point{30, 40}});
  Counts first = counter.take(96);
  EXPECT_EQ(first.keys, 1);
  EXPECT_EQ(first.clicks, 1);
  Counts second = counter.take(96);
  EXPECT_EQ(second.keys, 0);
  EXPECT_EQ(second.clicks, 0);
  EXPECT_EQ(second.metres, 0);
}

TEST(CounterTake, NoCountIsLostWhileAnotherThreadTakes) {
  Counter counter;
  constexpr int kPresses = 200000;
  std::atomic<bool> done{false};
  std::thread input([&] {
    for (int i = 0; i < kPresses; ++i) {
      counter.keyboard({Source::Device, 0x1E, 0, 0x41});
      counter.keyboard({Source::Device, 0x1E, kKeyBreak, 0x41});
    }
    done = true;
  });
  std::int64_t taken = 0;
  while (!done) taken += counter.take(96).keys;
  input.join();
  taken += counter.take(96).keys;
  EXPECT_EQ(taken, kPresses);
}

// The wake: a counter on a clock the test moves, and the wakes it asked for.
struct Woken {
  Woken() {
    CounterCallbacks callbacks;
    callbacks.now = [this] { return at; };
    callbacks.onWake = [this] { wakes += 1; };
    counter.setCallbacks(std::move(callbacks));
  }
  void key() {
    counter.keyboard({Source::Device, 0x1E, 0, 0x41});
    counter.keyboard({Source::Device, 0x1E, kKeyBreak, 0x41});
  }
  void after(std::chrono::milliseconds ms) { at += ms; }

  SteadyClock::time_point at{std::chrono::hours(1)};
  int wakes = 0;
  Counter counter;
};

using std::chrono::milliseconds;

TEST(CounterWake, TheFirstCountAndTheFirstAfterAQuietSpellWakeThePageOnce) {
  Woken w;
  EXPECT_TRUE(w.counter.quiet()) << "no count yet";
  w.key();
  EXPECT_EQ(w.wakes, 1);
  for (int i = 0; i < 100; ++i) {
    w.after(milliseconds(500));
    w.key();
  }
  EXPECT_EQ(w.wakes, 1) << "counts arriving keep the page pulling on its own";
  w.after(kQuietSpell - milliseconds(1));
  EXPECT_FALSE(w.counter.quiet());
  w.key();
  EXPECT_EQ(w.wakes, 1) << "one millisecond short of the spell";
  w.after(kQuietSpell);
  EXPECT_TRUE(w.counter.quiet());
  w.key();
  w.key();
  EXPECT_EQ(w.wakes, 2);
  EXPECT_FALSE(w.counter.quiet());
  EXPECT_EQ(w.counter.take(96).keys, 104) << "a wake changes no count";
}

TEST(CounterWake, ClicksAndTravelWakeTooButNotSoftwareInputTeleportsOrPausedCounts) {
  struct Row {
    const char* name;
    std::function<void(Woken&)> act;
    int wakes;
  };
  const Row rows[] = {
      {"a click", [](Woken& w) { w.counter.mouse({Source::Device, kRightDown, Point{5, 5}}); }, 1},
      {"travel",
       [](Woken& w) {
         w.counter.mouse({Source::Device, 0, Point{0, 0}});
         w.counter.mouse({Source::Device, 0, Point{3, 4}});
       },
       1},
      {"software keys and clicks",
       [](Woken& w) {
         w.counter.keyboard({Source::Synthetic, 0x1E, 0, 0x41});
         w.counter.mouse({Source::Synthetic, kLeftDown, Point{5, 5}});
       },
       0},
      {"a teleport", [](Woken& w) {
         w.counter.mouse({Source::Device, 0, Point{0, 0}});
         w.counter.mouse({Source::Device, 0, Point{5000, 0}});
       },
       0},
      {"counts while paused",
       [](Woken& w) {
         w.counter.setPaused(true);
         w.key();
         w.counter.mouse({Source::Device, kLeftDown, Point{5, 5}});
       },
       0},
  };
  for (const Row& row : rows) {
    Woken w;
    row.act(w);
    EXPECT_EQ(w.wakes, row.wakes) << row.name;
    EXPECT_EQ(w.counter.quiet(), row.wakes == 0) << row.name;
  }
}

}  // namespace
}  // namespace cm
