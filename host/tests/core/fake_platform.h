#pragma once
// A platform layer that records what the core asks of it; dispatched work
// waits in a queue until the test runs it.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform.h"

namespace cm::test {

class FakePlatform : public Platform {
 public:
  void dispatch(std::function<void()> fn) override {
    std::lock_guard lock(mu);
    queued.push_back(std::move(fn));
  }
  void eval(const std::string& script) override { evals.push_back(script); }
  void setMode(const std::string& mode) override {
    modes.push_back(mode);
    current = mode;
  }
  std::string mode() const override { return current; }
  void quit() override { quits += 1; }
  void setAutostart(bool on) override { autostarts.push_back(on); }
  double systemDpi() const override { return dpi; }

  // Runs the queued work in queueing order, as the UI loop would.
  void runQueued() {
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard lock(mu);
        if (queued.empty()) return;
        fn = std::move(queued.front());
        queued.pop_front();
      }
      fn();
    }
  }

  std::mutex mu;
  std::deque<std::function<void()>> queued;
  std::vector<std::string> evals;
  std::vector<std::string> modes;
  std::vector<bool> autostarts;
  std::string current;
  int quits = 0;
  double dpi = 96;
};

}  // namespace cm::test
