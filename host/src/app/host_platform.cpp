#include "app/host_platform.h"

#include "core/counter.h"
#include "platform/display_info.h"

namespace cm {

void HostPlatform::setMode(const std::string& mode) {
  mode_ = mode == "overlay" || mode == "cta" || mode == "chest" ? mode : "full";
  // The window keeps its size and place until the window modes shape it per mode.
}

void HostPlatform::quit() {
  if (ending_) return;
  ending_ = true;
  view_.terminate();
}

void HostPlatform::endAfterPageLeaves() {
  if (ending_) return;
  view_.evalThen("window.dispatchEvent(new Event('pagehide'));", [this] { quit(); });
}

void HostPlatform::setAutostart(bool) {
  // Starting at login is written by the desktop integration; nothing to do yet.
}

double HostPlatform::systemDpi() const { return cm::systemDpi(); }

void HostPlatform::hotkey(std::uint8_t vk) {
  log_.line(std::string("Strg+Alt+") + static_cast<char>(vk));
  if (vk == kVkF) setMode(mode_ == "full" ? "overlay" : "full");
  // Ctrl+Alt+H hides and shows the window once the window modes exist.
}

void HostPlatform::show() {
  setMode("full");
  view_.present();
}

}  // namespace cm
