#include "core/window_modes.h"

#include "core/counter.h"

namespace cm {

WindowModes::WindowModes(ModeWindow& window, Log& log, ReadPrefs prefs, Dispatch toUi)
    : window_(window), log_(log), prefs_(std::move(prefs)), toUi_(std::move(toUi)) {}

void WindowModes::setMode(std::string_view name) {
  const WindowMode next = modeFromName(name);
  const bool changed = !started_ || next != mode_;
  // Between the strip and the strip with its chest field a hidden window stays hidden.
  const bool keepHidden = started_ && isSmall(mode_) && isSmall(next) && (hidden_ || fsHidden_);
  mode_ = next;
  started_ = true;
  small_ = isSmall(next);
  strip_ = stripOffset(next);
  if (!keepHidden) hidden_ = fsHidden_ = false;
  const bool clickThrough = next == WindowMode::Overlay && prefs_().clickThrough;
  const Placement where = placeWindow(next, window_.placementScale(), window_.workArea(), window_.frameExtents(next));
  window_.apply(next, clickThrough, where, keepHidden ? Show::Keep : Show::NoActivate);
  if (changed && changed_) changed_();
}

void WindowModes::replace() {
  if (!started_) return;
  const bool clickThrough = mode_ == WindowMode::Overlay && prefs_().clickThrough;
  const Placement where = placeWindow(mode_, window_.placementScale(), window_.workArea(), window_.frameExtents(mode_));
  window_.apply(mode_, clickThrough, where, Show::Keep);
}

void WindowModes::hotkey(std::uint8_t vk) {
  log_.line(std::string("Strg+Alt+") + static_cast<char>(vk));
  if (vk == kVkF) {
    setMode(mode_ == WindowMode::Full ? "overlay" : "full");
  } else if (vk == kVkH) {
    const bool wasHidden = hidden_;
    hidden_ = !hidden_;
    if (wasHidden) {
      window_.showNoActivate();
    } else {
      window_.hide();
    }
  }
}

void WindowModes::checkFullscreen() {
  const bool hideFullscreen = prefs_().hideFullscreen;
  if (!isSmall(mode_) || hidden_) return;
  const bool inFront = hideFullscreen && window_.fullscreenInFront();
  if (inFront && !fsHidden_) {
    fsHidden_ = true;
    window_.hide();
  } else if (!inFront && fsHidden_) {
    fsHidden_ = false;
    window_.showNoActivate();
  }
}

void WindowModes::closeRequested() {
  if (!quitting_) setMode("overlay");
}

void WindowModes::minimised() {
  if (mode_ == WindowMode::Full) setMode("overlay");
}

bool WindowModes::hitNow(std::int32_t x, std::int32_t y) {
  if (!small_) return false;
  std::optional<Rect> client = window_.visibleClient();
  return client && hitsExpandButton(*client, window_.deviceScale(), strip_, x, y);
}

bool WindowModes::expandHit(std::int32_t x, std::int32_t y) {
  if (!hitNow(x, y)) return false;
  toUi_([this, x, y] { expandConfirmed(x, y); });
  return true;
}

// The mode may have changed between the press and now (a chest opened, the
// page asked for the big window): switch only if the press still hits.
void WindowModes::expandConfirmed(std::int32_t x, std::int32_t y) {
  if (!hitNow(x, y)) return;
  log_.line("mode full (⤢ über Raw Input)");
  setMode("full");
}

}  // namespace cm
