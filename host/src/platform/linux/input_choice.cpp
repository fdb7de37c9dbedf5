#include "platform/linux/input_choice.h"

#include <cstdlib>

namespace cm {

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string keyboardsText(int keyboards) {
  return std::to_string(keyboards) + (keyboards == 1 ? " keyboard" : " keyboards");
}

}  // namespace

InputEnv inputEnvFromProcess() {
  InputEnv e;
  e.choice = env("CLACKMOOR_INPUT");
  e.wayland = !env("WAYLAND_DISPLAY").empty() || env("XDG_SESSION_TYPE") == "wayland";
  return e;
}

InputPlan planInput(const InputEnv& env, const EvdevPaths& paths, const std::function<DeviceSurvey()>& survey) {
  InputPlan plan;
  std::string unknown;
  if (env.choice == "x11") {
    plan.logLine = "input: XInput2 (CLACKMOOR_INPUT=x11)";
    return plan;
  }
  if (env.choice == "evdev") {
    DeviceSurvey found = survey();
    plan.backend = InputBackend::Evdev;
    plan.logLine = "input: evdev devices in " + paths.devices.string() + " (CLACKMOOR_INPUT=evdev), " +
                   keyboardsText(found.keyboards);
    if (found.keyboards == 0) plan.logLine += ": " + noKeyboardReason(paths, found);
    return plan;
  }
  if (!env.choice.empty() && env.choice != "auto") unknown = " (CLACKMOOR_INPUT=" + env.choice + " is not x11, evdev or auto)";
  if (!env.wayland) {
    plan.logLine = "input: XInput2, an X11 session" + unknown;
    return plan;
  }
  DeviceSurvey found = survey();
  if (found.keyboards > 0) {
    plan.backend = InputBackend::Evdev;
    plan.logLine = "input: evdev devices in " + paths.devices.string() + ", a Wayland session, " +
                   keyboardsText(found.keyboards) + unknown;
    return plan;
  }
  plan.xwaylandOnly = true;
  plan.logLine = "input: XInput2, a Wayland session with no readable keyboard, so only input to XWayland windows "
                 "is counted: " + noKeyboardReason(paths, found) + unknown;
  return plan;
}

std::string inputField(const InputPlan& plan) {
  if (plan.xwaylandOnly) return "xwayland-only";
  return plan.backend == InputBackend::Evdev ? "evdev" : "x11";
}

}  // namespace cm
