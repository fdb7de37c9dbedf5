#pragma once
// The program's icon: the castle of host/desktop/icons, carried inside the
// program so that a window started from a clone shows it too.
#include <span>
#include <string_view>

namespace cm {

struct AppIconFile {
  int size;               // width and height in pixels
  std::string_view png;   // the file's bytes
};

// Generated at build time, smallest first.
std::span<const AppIconFile> appIconFiles();

// Gives every window of the program the icon (_NET_WM_ICON on X11). Call
// after the toolkit is up; a file that cannot be read is left out.
void useAppIcon();

}  // namespace cm
