#pragma once
// The program's window in its four modes on the desktop: styles, sizes and
// places it, hides it, and tells whether another program is full screen.
#include <functional>
#include <memory>

#include "core/window_modes.h"
#include "platform/web_view.h"

namespace cm {

struct ModeWindowEvents {
  // The user minimised the window (UI thread).
  std::function<void()> minimised;
  // The monitors, the work area or the window manager's frame changed, so the
  // window's place should be worked out again (UI thread).
  std::function<void()> placeChanged;
  // The window became fully covered by other windows (true) or visible again
  // (false); also false whenever the window is shown or changes mode (UI thread).
  std::function<void(bool covered)> covered;
};

// Takes over the web view's window for the life of the process.
std::unique_ptr<ModeWindow> createModeWindow(WebView& view, ModeWindowEvents events);

// Runs fn on the UI thread every period seconds for the rest of the process.
void everySeconds(unsigned period, std::function<void()> fn);

}  // namespace cm
