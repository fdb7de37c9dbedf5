#pragma once
// What the core needs from the desktop: implemented by the platform layer.
#include <functional>
#include <string>

namespace cm {

class Platform {
 public:
  virtual ~Platform() = default;

  // Queues fn to run on the UI thread, in queueing order. Any thread.
  virtual void dispatch(std::function<void()> fn) = 0;

  // The rest are called on the UI thread only.
  // Runs a script in the current document of the web view.
  virtual void eval(const std::string& script) = 0;
  // Switches the window mode ("full", "overlay", "cta", "chest"; others mean "full").
  virtual void setMode(const std::string& mode) = 0;
  // The current window mode; empty before the first setMode.
  virtual std::string mode() const = 0;
  // Sets quitting and ends the UI loop.
  virtual void quit() = 0;
  // Starts the program at login (in the overlay) or stops doing so.
  virtual void setAutostart(bool on) = 0;
  // The system DPI used to turn cursor travel into metres (96 when unknown).
  virtual double systemDpi() const = 0;
};

}  // namespace cm
