#pragma once
// Puts the bridge into the page: the injected script and the ten bound functions.
#include <filesystem>
#include <string>

#include "core/bridge.h"
#include "core/log.h"
#include "core/result.h"
#include "platform/web_view.h"

namespace cm {

// CLACKMOOR_TRACE=1 logs every pull that carries counts and lets the page log
// its pull round trip ("page pull median ..."); end-to-end runs and benchmarks read both from the log.
enum class Trace { Off, On };

Trace traceFromEnvironment();

// Fails with the error of the first binding that could not be made. input
// goes into the page's platform record (how the host counts input).
Status bindBridge(WebView& view, Bridge& bridge, Log& log, const std::filesystem::path& dataDir, Trace trace,
                  const std::string& input);

}  // namespace cm
