#pragma once
// The host's platform-neutral parts, made once at start-up and kept for the
// life of the process.
#include <filesystem>

#include "core/bridge.h"
#include "core/build_info.h"
#include "core/counter.h"
#include "core/leaderboard.h"
#include "core/log.h"
#include "core/platform.h"
#include "core/prefs.h"
#include "core/save_store.h"

namespace cm {

struct CoreApp {
  CoreApp(const std::filesystem::path& dataDir, Log& log, Platform& platform,
          BuildKind kind = buildKind())
      : saves(dataDir, log),
        prefs(counter, platform),
        board(log, platform, kind),
        bridge(log, counter, saves, prefs, board, platform) {
    // The page hears when saving fails and when it works again.
    saves.onHealthChange([&platform](bool ok, const std::string& reason) {
      platform.dispatch([&platform, script = saveResultScript(ok, reason)] { platform.eval(script); });
    });
  }

  Counter counter;
  SaveStore saves;
  PrefsStore prefs;
  Leaderboard board;
  Bridge bridge;
};

}  // namespace cm
