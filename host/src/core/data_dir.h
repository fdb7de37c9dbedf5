#pragma once
// Where the host keeps its save, log and web view data.
#include <filesystem>
#include <string>

#include "core/build_info.h"
#include "core/result.h"

namespace cm {

struct DataEnv {
  std::string xdgDataHome;  // $XDG_DATA_HOME, empty when unset
  std::string home;         // $HOME, empty when unset
};

DataEnv dataEnvFromProcess();

// $XDG_DATA_HOME/Clackmoor (only when absolute), else $HOME/.local/share/Clackmoor;
// "-Test" is appended to the folder name in a test build.
Result<std::filesystem::path> dataDirFor(const DataEnv& env, BuildKind kind);

// Creates the folder and its missing parents (0700) and takes every access
// away from others: it holds the save with the leaderboard key. Errors are
// ignored; the file operations in it report them.
void createPrivateDir(const std::filesystem::path& dir);

}  // namespace cm
