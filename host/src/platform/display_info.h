#pragma once
// Facts about the desktop the core needs.

namespace cm {

// The desktop's font DPI (Xft.dpi on X11), or 96 when it is not set. Read
// once after initUi(); the UI thread only.
double systemDpi();

}  // namespace cm
