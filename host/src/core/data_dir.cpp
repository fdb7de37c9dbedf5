#include "core/data_dir.h"

#include <sys/stat.h>

#include <cstdlib>

namespace cm {

namespace {

std::string envText(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

DataEnv dataEnvFromProcess() { return DataEnv{envText("XDG_DATA_HOME"), envText("HOME")}; }

Result<std::filesystem::path> dataDirFor(const DataEnv& env, BuildKind kind) {
  std::string folder = kind == BuildKind::Test ? "Clackmoor-Test" : "Clackmoor";
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
  if (!env.xdgDataHome.empty() && env.xdgDataHome.front() == '/') {
    return std::filesystem::path(env.xdgDataHome) / folder;
  }
  if (env.home.empty() || env.home.front() != '/') {
    return fail("no data folder: neither XDG_DATA_HOME nor HOME is an absolute path");
  }
  return std::filesystem::path(env.home) / ".local" / "share" / folder;
}

void createPrivateDir(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    ::mkdir(partial.c_str(), 0700);
  }
  // A folder made by an earlier version was open to everyone: others lose
  // their access, the user's own bits stay as they are.
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(dir.c_str(), st.st_mode & 0700);
}

}  // namespace cm
