#include "platform/linux/evdev_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../core/temp_dir.h"
#include "../support/fake_input_tree.h"

namespace cm {
namespace {

using test::FakeInputTree;
using test::inputEvent;
using test::syn;

input_event keyEvent(unsigned code, int value) { return inputEvent(EV_KEY, static_cast<unsigned short>(code), value); }
std::vector<input_event> tap(unsigned code) { return {keyEvent(code, 1), syn(), keyEvent(code, 0), syn()}; }
std::vector<input_event> moved(int dx, int dy) {
  return {inputEvent(EV_REL, REL_X, dx), inputEvent(EV_REL, REL_Y, dy), syn()};
}
std::vector<input_event> touchAt(int x, int y) {
  return {inputEvent(EV_ABS, ABS_X, x), inputEvent(EV_ABS, ABS_Y, y), syn()};
}
std::vector<input_event> finger(int down) { return {keyEvent(BTN_TOUCH, down), keyEvent(BTN_TOOL_FINGER, down), syn()}; }

constexpr double kInch = 0.0254;

// A run of the reader over the tree: start, then the case's script, reading
// after every step as the thread would.
struct Script {
  FakeInputTree& tree;
  EvdevReader& reader;
  void settle() {
    for (int i = 0; i < 5; ++i) reader.pollOnce(0);
  }
  void send(const std::string& name, const std::vector<input_event>& events) {
    tree.send(name, events);
    settle();
  }
};

struct Case {
  std::string name;
  std::vector<std::pair<std::string, test::FakeCaps>> devices;
  std::function<void(Script&)> script;
  std::int64_t keys = 0;
  std::int64_t clicks = 0;
  double metres = 0;
  std::size_t openAtEnd = 0;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases() {
  auto keyboard = test::keyboardCaps();
  auto mouse = test::mouseCaps();
  auto touchpad = test::touchpadCaps();
  return {
      {"a press counts once: repeats and the release count nothing",
       {{"event0", keyboard}},
       [](Script& r) {
         r.send("event0", {keyEvent(KEY_A, 1), syn(), keyEvent(KEY_A, 2), syn(), keyEvent(KEY_A, 2), syn()});
         r.send("event0", {keyEvent(KEY_A, 0), syn()});
         r.send("event0", tap(KEY_S));
       },
       2, 0, 0, 1},
      {"two keyboards at once; the same key held on both counts once",
       {{"event0", keyboard}, {"event1", keyboard}},
       [](Script& r) {
         r.send("event0", {keyEvent(KEY_A, 1), syn()});
         r.send("event1", {keyEvent(KEY_S, 1), syn()});
         r.send("event1", {keyEvent(KEY_A, 1), syn()});  // A still held on event0
         r.send("event0", {keyEvent(KEY_A, 0), syn()});
         r.send("event1", {keyEvent(KEY_A, 0), keyEvent(KEY_S, 0), syn()});
         r.send("event1", tap(KEY_A));
       },
       3, 0, 0, 2},
      {"mouse buttons count, releases and the wheel do not",
       {{"event2", mouse}},
       [](Script& r) {
         for (unsigned b : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA}) r.send("event2", tap(b));
         r.send("event2", {inputEvent(EV_REL, REL_WHEEL, 1), syn(), inputEvent(EV_REL, REL_HWHEEL, -1), syn()});
         r.send("event2", {keyEvent(BTN_LEFT, 1), keyEvent(BTN_RIGHT, 1), syn()});
       },
       0, 7, 0, 1},
      {"a mouse without a known resolution: 1000 counts an inch",
       {{"event2", mouse}},
       [](Script& r) {
         for (int i = 0; i < 100; ++i) r.tree.send("event2", moved(6, 8));  // 10 counts each
         r.settle();
       },
       0, 0, kInch, 1},
      {"a touchpad stroke; the finger lifted and put down elsewhere adds no jump",
       {{"event3", touchpad}},
       [](Script& r) {
         r.send("event3", finger(1));
         r.send("event3", touchAt(100, 100));
         r.send("event3", touchAt(400, 500));  // 500 units
         r.send("event3", finger(0));
         r.send("event3", touchAt(4000, 2000));  // moved while lifted (a hover)
         r.send("event3", {keyEvent(BTN_TOUCH, 1), inputEvent(EV_ABS, ABS_X, 5000), syn()});  // lands far away
         r.send("event3", touchAt(5000, 2508));  // 508 units
       },
       // 1008 units at the default 20 units per mm
       0, 0, 1008.0 / 20 / 1000, 1},
      {"a device removed mid-stream is closed; the others go on",
       {{"event0", keyboard}, {"event1", keyboard}},
       [](Script& r) {
         r.send("event0", {keyEvent(KEY_A, 1), syn()});
         r.tree.remove("event0");  // A never released there
         r.settle();
         r.send("event1", tap(KEY_A));  // counts: the removed device's keys were let go
         r.send("event1", tap(KEY_S));
       },
       3, 0, 0, 1},
      {"a device added while running is counted",
       {{"event0", keyboard}},
       [](Script& r) {
         r.settle();
         r.tree.add("event7", test::mouseCaps());
         r.settle();
         r.send("event7", tap(BTN_LEFT));
         r.tree.add("event8", test::keyboardCaps());
         r.settle();
         r.send("event8", tap(KEY_Q));
       },
       1, 1, 0, 3},
      {"garbage bytes and a record in two pieces count nothing until whole",
       {{"event0", keyboard}},
       [](Script& r) {
         std::vector<unsigned char> garbage(sizeof(input_event) * 4, 0xA5);
         r.tree.sendBytes("event0", garbage.data(), garbage.size());
         r.settle();
         std::vector<input_event> press = {keyEvent(KEY_A, 1), syn()};
         const auto* bytes = reinterpret_cast<const unsigned char*>(press.data());
         r.tree.sendBytes("event0", bytes, 30);
         r.settle();
         r.tree.sendBytes("event0", bytes + 30, press.size() * sizeof(input_event) - 30);
         r.settle();
         r.tree.sendBytes("event0", bytes, 7);  // a trailing piece of a record
         r.settle();
       },
       1, 0, 0, 1},
      {"after an overflow the frame is dropped and held keys let go",
       {{"event0", keyboard}, {"event2", mouse}},
       [](Script& r) {
         r.send("event0", {keyEvent(KEY_A, 1), syn()});
         r.send("event0", {inputEvent(EV_SYN, SYN_DROPPED, 0), keyEvent(KEY_S, 1), syn()});
         r.send("event0", {keyEvent(KEY_A, 1), syn()});  // A was let go: this press counts
         r.send("event2", {inputEvent(EV_SYN, SYN_DROPPED, 0), inputEvent(EV_REL, REL_X, 5000), syn()});
       },
       2, 0, 0, 2},
      {"devices that are no keyboard, mouse or touchpad are left alone",
       {{"event4", test::powerButtonCaps()}, {"event0", keyboard}},
       [](Script& r) {
         r.send("event4", tap(KEY_POWER));
         r.send("event0", tap(KEY_A));
       },
       1, 0, 0, 1},
  };
}

class EvdevReaderTest : public ::testing::TestWithParam<Case> {};

TEST_P(EvdevReaderTest, CountsTheStream) {
  const Case& c = GetParam();
  test::TempDir dir;
  FakeInputTree tree(dir.path());
  for (const auto& [name, caps] : c.devices) tree.add(name, caps);
  Counter counter;
  EvdevFeed feed(counter, 96);
  EvdevReader reader({tree.devices(), tree.sysfs()}, {}, feed);
  reader.start();
  Script run{tree, reader};
  c.script(run);
  Counts counts = counter.take(96);
  EXPECT_EQ(counts.keys, c.keys);
  EXPECT_EQ(counts.clicks, c.clicks);
  EXPECT_NEAR(counts.metres, c.metres, 1e-3 * c.metres + 0.0003);  // a pixel of rounding
  EXPECT_EQ(reader.openCount(), c.openAtEnd);
}

INSTANTIATE_TEST_SUITE_P(Streams, EvdevReaderTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(EvdevReader, MouseResolutionFromUdev) {
  test::TempDir dir;
  FakeInputTree tree(dir.path());
  tree.add("event2", test::mouseCaps());
  Counter counter;
  EvdevFeed feed(counter, 120);
  EvdevHooks hooks;
  hooks.mouseDpi = [](const std::string& event) -> std::optional<double> {
    if (event == "event2") return 800;
    return std::nullopt;
  };
  EvdevReader reader({tree.devices(), tree.sysfs()}, hooks, feed);
  reader.start();
  for (int i = 0; i < 160; ++i) tree.send("event2", moved(0, -10));  // 1600 counts: 2 inches
  for (int i = 0; i < 5; ++i) reader.pollOnce(0);
  EXPECT_NEAR(counter.take(120).metres, 2 * kInch, 0.0003);
}

TEST(EvdevReader, UnreadableDeviceIsReportedAndTheOthersCount) {
  test::TempDir dir;
  FakeInputTree tree(dir.path());
  tree.add("event0", test::keyboardCaps());
  tree.add("event1", test::keyboardCaps());
  tree.add("event2", test::mouseCaps());
  EvdevHooks hooks;
  hooks.open = [](const std::filesystem::path& node) {
    if (node.filename() == "event1" || node.filename() == "event2") {
      errno = EACCES;
      return -1;
    }
    return openDeviceNode(node);
  };
  std::vector<std::string> lines;
  hooks.log = [&lines](const std::string& line) { lines.push_back(line); };
  EvdevPaths paths{tree.devices(), tree.sysfs()};

  DeviceSurvey survey = surveyDevices(paths, hooks);
  EXPECT_EQ(survey.keyboards, 1);
  EXPECT_EQ(survey.refusedKeyboards, std::vector<std::string>{"event1"});
  EXPECT_EQ(survey.refusedOthers, std::vector<std::string>{"event2"});

  Counter counter;
  EvdevFeed feed(counter, 96);
  EvdevReader reader(paths, hooks, feed);
  reader.start();
  EXPECT_EQ(reader.openCount(), 1u);
  bool named = false;
  for (const auto& line : lines) named |= line.find("event1") != std::string::npos;
  EXPECT_TRUE(named);
  tree.send("event0", tap(KEY_A));
  reader.pollOnce(0);
  EXPECT_EQ(counter.take(96).keys, 1);
}

TEST(EvdevReader, NoKeyboardReasonNamesTheRefusedNodes) {
  EvdevPaths paths{"/dev/input", "/sys/class/input"};
  DeviceSurvey refused{0, {"event3", "event5"}, {"event6"}};
  EXPECT_EQ(noKeyboardReason(paths, refused),
            "permission denied on /dev/input/event3, /dev/input/event5 (keyboards; the user is not in the input group)");
  EXPECT_EQ(noKeyboardReason(paths, DeviceSurvey{0, {}, {"event6"}}),
            "no keyboard among the readable devices; permission denied on /dev/input/event6");
  EXPECT_EQ(noKeyboardReason(paths, DeviceSurvey{}), "no keyboard in /dev/input");
}

TEST(EvdevReader, DevicesMadeBySoftwareCountNothing) {
  test::TempDir dir;
  FakeInputTree tree(dir.path());
  tree.add("event9", test::keyboardCaps(), true);
  tree.add("event10", test::mouseCaps(), true);
  Counter counter;
  EvdevFeed feed(counter, 96);
  EvdevReader reader({tree.devices(), tree.sysfs()}, {}, feed);
  reader.start();
  tree.send("event9", tap(KEY_A));
  tree.send("event10", tap(BTN_LEFT));
  tree.send("event10", moved(500, 0));
  for (int i = 0; i < 3; ++i) reader.pollOnce(0);
  Counts counts = counter.take(96);
  EXPECT_EQ(counts.keys, 0);
  EXPECT_EQ(counts.clicks, 0);
  EXPECT_EQ(counts.metres, 0);
  EXPECT_EQ(surveyDevices({tree.devices(), tree.sysfs()}, {}).keyboards, 0);
}

TEST(EvdevReader, CtrlAltFOnAnyKeyboardIsTheHotkey) {
  test::TempDir dir;
  FakeInputTree tree(dir.path());
  tree.add("event0", test::keyboardCaps());
  tree.add("event1", test::keyboardCaps());
  Counter counter;
  EvdevFeed feed(counter, 96);
  std::vector<std::uint8_t> hotkeys;
  CounterCallbacks callbacks;
  callbacks.onHotkey = [&hotkeys](std::uint8_t vk) { hotkeys.push_back(vk); };
  callbacks.isKeyDown = [&feed](std::uint8_t vk) { return feed.isKeyDown(vk); };
  counter.setCallbacks(callbacks);
  EvdevReader reader({tree.devices(), tree.sysfs()}, {}, feed);
  reader.start();
  auto send = [&](const std::string& name, std::vector<input_event> events) {
    tree.send(name, events);
    reader.pollOnce(0);
  };
  send("event0", {keyEvent(KEY_LEFTCTRL, 1), keyEvent(KEY_LEFTALT, 1), syn()});
  send("event1", {keyEvent(KEY_F, 1), syn(), keyEvent(KEY_F, 2), syn(), keyEvent(KEY_F, 0), syn()});
  send("event1", {keyEvent(KEY_H, 1), syn(), keyEvent(KEY_H, 0), syn()});
  send("event0", {keyEvent(KEY_LEFTALT, 0), syn()});
  send("event1", tap(KEY_F));  // Alt is up: no hotkey
  EXPECT_EQ(hotkeys, (std::vector<std::uint8_t>{kVkF, kVkH}));
  EXPECT_EQ(counter.take(96).keys, 5);
}

}  // namespace
}  // namespace cm
