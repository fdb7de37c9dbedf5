#pragma once
// The input thread: watches the whole desktop's keyboard and mouse and feeds
// every event to the counter as keyboard and mouse records.
#include <future>
#include <string>

#include "core/counter.h"
#include "core/result.h"

namespace cm {

// Which way the input is read, decided once before the page loads.
struct InputChoice {
  std::string backend;  // what startInputThread runs: "x11" or "evdev"
  // The page's CMHost.platform.input: "x11", "evdev", or "xwayland-only"
  // when the session's input cannot be read and the player is told the fix.
  std::string field;
  std::string logLine;  // one line for the log: the choice and its cause
};

InputChoice chooseInput();

// Starts the input thread of the chosen backend and returns at once. The
// thread installs callbacks (adding its own isKeyDown) on the counter before
// it reads any input, and reports once on the returned future: no error once
// it watches the devices, or the error of the step that failed. The counter
// must live until the process ends; the thread is never stopped.
std::future<Status> startInputThread(Counter& counter, CounterCallbacks callbacks, const InputChoice& choice);

}  // namespace cm
