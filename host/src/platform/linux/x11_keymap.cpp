#include "platform/linux/x11_keymap.h"

#include <X11/XKBlib.h>

namespace cm {

X11Keymap::X11Keymap(Display* display) : display_(display) {
  int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  // A new layout (setxkbmap, the desktop's layout settings) comes as an XKB
  // new-keyboard or map notice; a plain core MappingNotify alone is not
  // sent to a client that uses XKB.
  if (XkbQueryExtension(display_, &opcode, &event, &error, &major, &minor)) {
    xkbEvent_ = event;
    unsigned mask = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display_, XkbUseCoreKbd, mask, mask);
  }
  read();
}

bool X11Keymap::handle(XEvent& event) {
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
  } else if (xkbEvent_ < 0 || event.type != xkbEvent_) {
    return false;
  } else {
    int kind = reinterpret_cast<XkbAnyEvent*>(&event)->xkb_type;
    if (kind != XkbNewKeyboardNotify && kind != XkbMapNotify) return false;
  }
  read();
  return true;
}

void X11Keymap::read() {
  int first = 0, last = 0;
  XDisplayKeycodes(display_, &first, &last);
  int perCode = 0;
  KeySym* syms = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &perCode);
  table_ = keyTableFrom([&](unsigned code) -> unsigned long {
    if (syms == nullptr || perCode <= 0 || code < static_cast<unsigned>(first) || code > static_cast<unsigned>(last)) {
      return NoSymbol;
    }
    return syms[(code - static_cast<unsigned>(first)) * static_cast<unsigned>(perCode)];
  });
  if (syms) XFree(syms);
}

}  // namespace cm
