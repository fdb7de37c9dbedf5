#include "platform/linux/input_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace cm {
namespace {

TEST(InputChoice, BackendByChoiceSessionAndKeyboards) {
  struct Row {
    const char* name;
    InputEnv env;
    DeviceSurvey survey;
    InputBackend backend;
    std::string field;
    bool surveyed;
  };
  DeviceSurvey one{1, {}, {}};
  DeviceSurvey refused{0, {"event3"}, {}};
  Row rows[] = {
      {"X11 session, auto", {"", false}, one, InputBackend::X11, "x11", false},
      {"X11 session, auto spelled out", {"auto", false}, one, InputBackend::X11, "x11", false},
      {"Wayland with a readable keyboard", {"", true}, one, InputBackend::Evdev, "evdev", true},
      {"Wayland, keyboards refused", {"auto", true}, refused, InputBackend::X11, "xwayland-only", true},
      {"Wayland, but x11 chosen", {"x11", true}, one, InputBackend::X11, "x11", false},
      {"X11 session, evdev chosen", {"evdev", false}, one, InputBackend::Evdev, "evdev", true},
      {"evdev chosen with no keyboard", {"evdev", true}, refused, InputBackend::Evdev, "evdev", true},
      {"an unknown choice is auto", {"libinput", true}, one, InputBackend::Evdev, "evdev", true},
  };
  EvdevPaths paths;
  for (const Row& row : rows) {
    bool surveyed = false;
    InputPlan plan = planInput(row.env, paths, [&] {
      surveyed = true;
      return row.survey;
    });
    EXPECT_EQ(plan.backend, row.backend) << row.name;
    EXPECT_EQ(inputField(plan), row.field) << row.name;
    EXPECT_EQ(surveyed, row.surveyed) << row.name;
    EXPECT_TRUE(plan.logLine.starts_with("input: ")) << row.name;
  }
}

TEST(InputChoice, TheLogNamesWhyNoKeyboardCanBeRead) {
  InputPlan plan = planInput({"", true}, EvdevPaths{}, [] { return DeviceSurvey{0, {"event3", "event4"}, {}}; });
  EXPECT_EQ(plan.logLine,
            "input: XInput2, a Wayland session with no readable keyboard, so only input to XWayland windows is "
            "counted: permission denied on /dev/input/event3, /dev/input/event4 (keyboards; the user is not in the "
            "input group)");
  InputPlan unknown = planInput({"libinput", false}, EvdevPaths{}, [] { return DeviceSurvey{}; });
  EXPECT_NE(unknown.logLine.find("CLACKMOOR_INPUT=libinput"), std::string::npos);
}

}  // namespace
}  // namespace cm
