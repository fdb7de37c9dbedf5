#pragma once
// The input thread: watches the whole desktop's keyboard and mouse and feeds
// every event to the counter as keyboard and mouse records.
#include <future>

#include "core/counter.h"
#include "core/result.h"

namespace cm {

// Starts the input thread and returns at once. The thread installs callbacks
// (adding its own isKeyDown) on the counter before it reads any input, and
// reports once on the returned future: no error once it watches the devices,
// or the error of the step that failed. The counter must live until the
// process ends; the thread is never stopped.
std::future<Status> startInputThread(Counter& counter, CounterCallbacks callbacks);

}  // namespace cm
