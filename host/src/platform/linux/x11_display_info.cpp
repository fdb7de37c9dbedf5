#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <gdk/gdkx.h>

#include <cstdlib>

// Xlib defines Status as a macro; the host's own Status is meant below.
#undef Status

#include "platform/display_info.h"

namespace cm {

namespace {

// Xft.dpi from the server's resource database, or 0 when it is not set.
double readXftDpi() {
  GdkDisplay* gdk = gdk_display_get_default();
  if (gdk == nullptr || !GDK_IS_X11_DISPLAY(gdk)) return 0;
  const char* resources = XResourceManagerString(gdk_x11_display_get_xdisplay(gdk));
  if (resources == nullptr) return 0;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  if (database == nullptr) return 0;
  double dpi = 0;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
    dpi = std::strtod(value.addr, nullptr);
  }
  XrmDestroyDatabase(database);
  return dpi;
}

}  // namespace

double systemDpi() {
  static const double dpi = readXftDpi();
  return dpi > 0 ? dpi : 96;
}

}  // namespace cm
