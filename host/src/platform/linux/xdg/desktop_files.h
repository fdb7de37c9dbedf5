#pragma once
// Writes the URL scheme and autostart files under the user's XDG folders.
#include <filesystem>
#include <optional>
#include <string>

#include "core/log.h"
#include "core/result.h"

namespace cm {

struct XdgPlaces {
  std::filesystem::path dataHome;    // $XDG_DATA_HOME or ~/.local/share
  std::filesystem::path configHome;  // $XDG_CONFIG_HOME or ~/.config
};

// From the environment; relative XDG values are ignored, as the XDG base
// directory rules say. Fails when neither they nor HOME are absolute.
Result<XdgPlaces> xdgPlacesFrom(const char* xdgDataHome, const char* xdgConfigHome, const char* home);
Result<XdgPlaces> xdgPlacesFromProcess();

// What a write did: wrote the file, found it already so, or left a symlink
// that leads nowhere alone.
enum class Written { Changed, Same, SkippedLink };

// Replaces the file's content atomically (temporary file in the same folder,
// fsync, rename, fsync of the folder), creating missing folders. A symlink is
// written through to its target, so it stays a link; a link whose target
// cannot be resolved is left alone.
Result<Written> writeFileAtomically(const std::filesystem::path& file, const std::string& text);

class DesktopFiles {
 public:
  DesktopFiles(XdgPlaces places, Log& log) : places_(std::move(places)), log_(log) {}

  // The clackmoor: URL scheme opens program; it becomes the scheme's default.
  // An installed program's own entry registers the scheme already: then no
  // file of the user's is written, as one of the same name would hide the
  // installed entry from the menu.
  void registerScheme(const std::string& program);
  // Starts program with --overlay at login, or stops doing so.
  void setAutostart(bool on, const std::string& program);

  std::filesystem::path schemeFile() const;
  std::filesystem::path mimeappsFile() const;
  std::filesystem::path autostartFile() const;

 private:
  bool write(const std::filesystem::path& file, const std::string& text, const char* what);
  void dropDeadSchemeFile();

  XdgPlaces places_;
  Log& log_;
};

// The installed entry of program: <prefix>/share/applications/clackmoor.desktop
// for <prefix>/bin/<name>, when that entry opens clackmoor: links.
std::optional<std::filesystem::path> installedSchemeEntry(const std::string& program);

// The running program's path (/proc/self/exe), empty when it cannot be read.
std::string runningProgramPath();

}  // namespace cm
