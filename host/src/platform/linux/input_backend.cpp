// Chooses the input backend and starts it.
#include "platform/input_source.h"
#include "platform/linux/input_choice.h"
#include "platform/linux/input_threads.h"

namespace cm {

InputChoice chooseInput() {
  EvdevPaths paths = evdevPathsFromEnvironment();
  InputPlan plan = planInput(inputEnvFromProcess(), paths, [&paths] { return surveyDevices(paths, {}); });
  return InputChoice{plan.backend == InputBackend::Evdev ? "evdev" : "x11", inputField(plan), plan.logLine};
}

std::future<Status> startInputThread(Counter& counter, CounterCallbacks callbacks, const InputChoice& choice) {
  if (choice.backend == "evdev") return startEvdevInput(counter, std::move(callbacks));
  return startX11Input(counter, std::move(callbacks));
}

}  // namespace cm
