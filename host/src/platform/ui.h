#pragma once
// Binds the calling thread as the UI thread and connects to the desktop.
#include <functional>
#include <string>

#include "core/result.h"

namespace cm {

// Must run first on the program's main thread. Fails with a text a person can
// act on when there is no desktop to show the window on.
Status initUi(int& argc, char**& argv, const std::string& programName);

// Runs fn on the UI thread when the process is asked to end (SIGTERM, SIGINT,
// SIGHUP), so that a logout or Ctrl+C ends the program as its Quit would.
void onEndRequest(std::function<void()> fn);

}  // namespace cm
