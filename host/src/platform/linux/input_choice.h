#pragma once
// Which backend counts: XInput2 in an X11 session; in a Wayland session the
// input devices themselves when a keyboard among them can be read, else
// XInput2, which there sees only what goes to XWayland windows. One backend
// counts at a time, so no key is counted twice.
#include <functional>
#include <string>

#include "platform/linux/evdev_reader.h"

namespace cm {

enum class InputBackend { X11, Evdev };

struct InputEnv {
  std::string choice;    // CLACKMOOR_INPUT: "x11", "evdev", "auto" (or empty)
  bool wayland = false;  // WAYLAND_DISPLAY set or XDG_SESSION_TYPE=wayland
};

InputEnv inputEnvFromProcess();

struct InputPlan {
  InputBackend backend = InputBackend::X11;
  // A Wayland session without a readable keyboard: the player is told how to fix it.
  bool xwaylandOnly = false;
  std::string logLine;  // "input: …", naming the cause when no keyboard can be read
};

// survey is run only when the choice depends on the devices.
InputPlan planInput(const InputEnv& env, const EvdevPaths& paths, const std::function<DeviceSurvey()>& survey);

// The platform record's input field: "x11", "evdev" or "xwayland-only".
std::string inputField(const InputPlan& plan);

}  // namespace cm
