#pragma once
// The desktop as the core sees it, on top of the web view window.
#include <string>

#include "core/log.h"
#include "core/platform.h"
#include "platform/web_view.h"

namespace cm {

class HostPlatform final : public Platform {
 public:
  HostPlatform(WebView& view, Log& log) : view_(view), log_(log) {}

  void dispatch(std::function<void()> fn) override { view_.dispatch(std::move(fn)); }
  void eval(const std::string& script) override { view_.eval(script); }
  void setMode(const std::string& mode) override;
  std::string mode() const override { return mode_; }
  void quit() override;
  void setAutostart(bool on) override;
  double systemDpi() const override;

  // Ctrl+Alt+F or Ctrl+Alt+H, on the UI thread.
  void hotkey(std::uint8_t vk);
  // A later start of the program asked for the big window.
  void show();
  // Ends the program when the window is closed or the process is asked to
  // end: the page first gets its leaving event, so it saves its last progress.
  void endAfterPageLeaves();

 private:
  WebView& view_;
  Log& log_;
  std::string mode_;
  bool ending_ = false;
};

}  // namespace cm
