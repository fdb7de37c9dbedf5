#pragma once
// The desktop as the core sees it, on top of the web view window.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/bridge.h"
#include "core/log.h"
#include "core/platform.h"
#include "core/prefs.h"
#include "core/window_modes.h"
#include "platform/linux/xdg/desktop_files.h"
#include "platform/web_view.h"

namespace cm {

class HostPlatform final : public Platform {
 public:
  HostPlatform(WebView& view, Log& log);

  void dispatch(std::function<void()> fn) override { view_.dispatch(std::move(fn)); }
  void eval(const std::string& script) override { view_.eval(script); }
  void setMode(const std::string& mode) override { modes_->setMode(mode); }
  std::string mode() const override { return modes_->modeText(); }
  void quit() override;
  void setAutostart(bool on) override;
  double systemDpi() const override;

  // Wakes the page with a mode change while quiet() says no counts came for
  // a quiet spell (the page then pulls only once a second); set once the core exists.
  void wakeWhen(std::function<bool()> quiet) { quiet_ = std::move(quiet); }
  // The first count after a quiet spell: wakes the page. Any thread.
  void wake() {
    dispatch([this] { view_.eval(wakeScript()); });
  }
  // Where the modes read the player's preferences; set once the core exists.
  void readPrefsFrom(std::function<Prefs()> read) { readPrefs_ = std::move(read); }
  // Ctrl+Alt+F or Ctrl+Alt+H, on the UI thread.
  void hotkey(std::uint8_t vk) { modes_->hotkey(vk); }
  // Input thread: a left-button press, perhaps on the overlay's expand button.
  bool leftDown(std::int32_t x, std::int32_t y) { return modes_->expandHit(x, y); }
  // A later start of the program asked for the big window: shown, unless the
  // program is ending (then false, and the later start takes over).
  bool showUnlessEnding();
  // Runs once, on the UI thread, when the program starts to end.
  void onEnding(std::function<void()> fn) { onEnding_ = std::move(fn); }
  // Makes the clackmoor: scheme open this program (not in a test build).
  void registerProtocol();
  // Hides the overlay while another program is full screen, checked every 2 s.
  void watchFullscreen();
  // Ends the program when the process is asked to end: the page first gets
  // its leaving event, so it saves its last progress.
  void endAfterPageLeaves();

 private:
  WebView& view_;
  Log& log_;
  std::function<Prefs()> readPrefs_;
  std::function<bool()> quiet_;
  std::unique_ptr<ModeWindow> window_;
  std::unique_ptr<WindowModes> modes_;
  std::optional<DesktopFiles> desktop_;
  void startEnding();

  bool ending_ = false;   // the UI loop is being ended
  bool leaving_ = false;  // the page was told to leave; the loop ends next
  std::function<void()> onEnding_;
  bool covered_ = false;  // the page was last told its window is fully covered
};

}  // namespace cm
