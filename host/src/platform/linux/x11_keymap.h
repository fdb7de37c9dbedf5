#pragma once
// The keyboard's layout as the X server has it, turned into the key table
// both input backends use, and read again whenever the layout changes.
#include <X11/Xlib.h>

#include "platform/linux/key_table.h"

namespace cm {

class X11Keymap {
 public:
  // Asks the server to report layout changes on this connection, then reads the layout.
  explicit X11Keymap(Display* display);

  // Reads the layout again when the event says it changed; true then.
  bool handle(XEvent& event);
  const KeyTable& table() const { return table_; }

 private:
  void read();

  Display* display_;
  int xkbEvent_ = -1;
  KeyTable table_{};
};

}  // namespace cm
