#pragma once
// The window's mode and visibility: which mode applies, when the window hides
// and shows again (Ctrl+Alt+H, full-screen programs in front) and the
// expand-button click. The desktop itself is reached through ModeWindow.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/prefs.h"
#include "core/window_geometry.h"

namespace cm {

enum class Show { Keep, NoActivate };

// The window as the modes need it. Everything but visibleClient() and
// deviceScale() belongs to the UI thread.
class ModeWindow {
 public:
  virtual ~ModeWindow() = default;

  // The primary monitor's work area, in the units the window is sized in.
  virtual Rect workArea() = 0;
  // The factor placeWindow() applies to the mode's sizes; 1 where the
  // toolkit scales by itself.
  virtual double placementScale() = 0;
  // The frame the window manager draws around a decorated or a bare window.
  virtual FrameExtents frameExtents(WindowMode mode) = 0;
  // Styles, sizes and moves the window; shows it (raised and focused in the
  // big window, never activated in the others) unless show is Keep.
  virtual void apply(WindowMode mode, bool clickThrough, const Placement& where, Show show) = 0;
  virtual void hide() = 0;
  virtual void showNoActivate() = 0;
  // Whether another program's full-screen window is in front.
  virtual bool fullscreenInFront() = 0;

  // Any thread: the client area on the screen in device pixels while the
  // window is shown, and the device pixels per unscaled pixel.
  virtual std::optional<Rect> visibleClient() = 0;
  virtual double deviceScale() = 0;
};

class WindowModes {
 public:
  using ReadPrefs = std::function<Prefs()>;
  using Dispatch = std::function<void(std::function<void()>)>;

  WindowModes(ModeWindow& window, Log& log, ReadPrefs prefs, Dispatch toUi);

  // UI thread.
  void setMode(std::string_view name);
  // Ctrl+Alt+F or Ctrl+Alt+H (the virtual-key code).
  void hotkey(std::uint8_t vk);
  // The full-screen watcher's check, every two seconds.
  void checkFullscreen();
  // Places the window again for its mode after the monitors, the work area or
  // the frame changed, keeping it hidden or shown.
  void replace();
  // Closing or minimising the big window turns it into the overlay.
  void closeRequested();
  void minimised();
  // Called on the UI thread after every change of the mode the pulls report.
  void onModeChange(std::function<void()> changed) { changed_ = std::move(changed); }
  // Set when the page asks to quit: closing then really closes.
  void setQuitting() { quitting_ = true; }
  bool quitting() const { return quitting_; }

  WindowMode mode() const { return mode_; }
  // Empty before the first setMode.
  std::string modeText() const { return started_ ? std::string(modeName(mode_)) : std::string(); }
  bool hidden() const { return hidden_; }
  bool fsHidden() const { return fsHidden_; }

  // Input thread: a left-button press at (x, y) in device pixels. True on the
  // expand button; the switch is checked again and made on the UI thread.
  bool expandHit(std::int32_t x, std::int32_t y);

 private:
  void expandConfirmed(std::int32_t x, std::int32_t y);
  bool hitNow(std::int32_t x, std::int32_t y);

  ModeWindow& window_;
  Log& log_;
  ReadPrefs prefs_;
  Dispatch toUi_;
  std::function<void()> changed_;
  WindowMode mode_ = WindowMode::Full;
  bool started_ = false;
  bool hidden_ = false;
  bool fsHidden_ = false;
  bool quitting_ = false;
  // Read by the input thread.
  std::atomic<bool> small_{false};
  std::atomic<int> strip_{0};
};

}  // namespace cm
