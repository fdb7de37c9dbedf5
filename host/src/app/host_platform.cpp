#include "app/host_platform.h"

#include <utility>

#include "core/bridge.h"
#include "core/build_info.h"
#include "platform/display_info.h"
#include "platform/mode_window.h"

namespace cm {

HostPlatform::HostPlatform(WebView& view, Log& log) : view_(view), log_(log) {
  ModeWindowEvents events;
  // Queued, as the window is still in the middle of being minimised.
  events.minimised = [this] { dispatch([this] { modes_->minimised(); }); };
  events.placeChanged = [this] { modes_->replace(); };
  events.covered = [this](bool covered) {
    covered_ = covered;
    view_.eval(coveredScript(covered));
  };
  window_ = createModeWindow(view_, std::move(events));
  modes_ = std::make_unique<WindowModes>(
      *window_, log_, [this] { return readPrefs_ ? readPrefs_() : Prefs{}; },
      [this](std::function<void()> fn) { dispatch(std::move(fn)); });
  modes_->onModeChange([this] {
    if (quiet_ && quiet_()) view_.eval(wakeScript());
  });
  view_.onCloseRequest([this] { modes_->closeRequested(); });
  // A page that loads while the window is covered (at start, or after its
  // process was reloaded) missed the news.
  view_.onPageLoaded([this] {
    if (covered_) view_.eval(coveredScript(true));
  });
  // A test build leaves the desktop's files alone.
  if (buildKind() == BuildKind::Normal) {
    if (auto places = xdgPlacesFromProcess()) {
      desktop_.emplace(places.value(), log_);
    } else {
      log_.line("protocol: " + places.error().message);
    }
  }
}

void HostPlatform::startEnding() {
  if (std::function<void()> fn = std::exchange(onEnding_, nullptr)) fn();
}

bool HostPlatform::showUnlessEnding() {
  if (ending_ || leaving_) return false;
  modes_->setMode("full");
  return true;
}

void HostPlatform::quit() {
  if (ending_) return;
  ending_ = true;
  startEnding();
  modes_->setQuitting();
  view_.terminate();
}

void HostPlatform::endAfterPageLeaves() {
  if (ending_ || leaving_) return;
  leaving_ = true;
  startEnding();
  // The page's last save may wait for the host to set an unusable save
  // aside first; the page hands out that save's promise as CMApp.leaving.
  view_.evalThen("window.dispatchEvent(new Event('pagehide')); return window.CMApp && CMApp.leaving;",
                 [this] { quit(); });
}

void HostPlatform::registerProtocol() {
  if (desktop_) desktop_->registerScheme(runningProgramPath());
}

void HostPlatform::setAutostart(bool on) {
  if (desktop_) desktop_->setAutostart(on, runningProgramPath());
}

void HostPlatform::watchFullscreen() {
  everySeconds(2, [this] { modes_->checkFullscreen(); });
}

double HostPlatform::systemDpi() const { return cm::systemDpi(); }

}  // namespace cm
