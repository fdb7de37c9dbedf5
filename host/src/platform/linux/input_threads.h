#pragma once
// The two input backends behind startInputThread: XInput2 on the X server,
// and the input devices themselves (evdev) for Wayland sessions.
#include <future>

#include "core/counter.h"
#include "core/result.h"

namespace cm {

std::future<Status> startX11Input(Counter& counter, CounterCallbacks callbacks);
std::future<Status> startEvdevInput(Counter& counter, CounterCallbacks callbacks);

}  // namespace cm
