#pragma once
// The texts of the XDG files that tie the game to the desktop: the URL
// scheme's desktop entry, the autostart entry and the scheme's default in
// mimeapps.list. Pure functions; writing them is desktop_files.h.
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace cm {

inline constexpr std::string_view kSchemeMime = "x-scheme-handler/clackmoor";
inline constexpr std::string_view kDesktopId = "clackmoor.desktop";

// The program path as one argument of an Exec line: in double quotes with ",
// `, $ and \ escaped, then every \ doubled for the string value, % as %%.
std::string execQuote(std::string_view path);

// The program an entry's Exec line starts, read back as execQuote wrote it
// (or bare, up to the first space); nothing when the entry has no Exec line.
std::optional<std::string> execProgram(std::string_view entry);

// Whether the entry opens clackmoor: addresses (its MimeType lists the scheme).
bool handlesScheme(std::string_view entry);

// A path an Exec line can start: absolute, no control characters, not a
// program the kernel reports as deleted (rebuilt while it ran).
Status usableProgramPath(std::string_view path);

// applications/clackmoor.desktop: opens clackmoor: addresses.
std::string schemeEntry(std::string_view program);
// autostart/clackmoor.desktop: starts the game in the overlay at login.
std::string autostartEntry(std::string_view program);

// mimeapps.list with the scheme's default set to clackmoor.desktop under
// [Default Applications]; every other line stays as it was.
std::string withSchemeDefault(std::string_view mimeapps);

}  // namespace cm
