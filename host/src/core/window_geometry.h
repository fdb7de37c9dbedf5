#pragma once
// The four window modes and where the window sits in each: pure functions of
// the mode, the scale and the work area, so every case can be checked without
// a desktop.
#include <cstdint>
#include <optional>
#include <string_view>

namespace cm {

enum class WindowMode { Full, Overlay, Cta, Chest };

// "overlay", "cta" and "chest" exactly; every other name is the big window.
WindowMode modeFromName(std::string_view name);
std::string_view modeName(WindowMode mode);
// The strip alone or with the chest field: the expand button can be clicked.
bool isSmall(WindowMode mode);
// Any of the three modes at the edge of the screen.
bool isCompact(WindowMode mode);
// Unscaled distance from the window's top edge to the overlay strip.
int stripOffset(WindowMode mode);

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// What the window manager's frame adds on each side of the client area.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  bool operator==(const FrameExtents&) const = default;
};

// The frame extents in layout pixels from the window manager's device pixels
// at a whole-number scale. Each pair of sides is rounded up as a whole, so a
// client of whole layout pixels plus the real frame never overhangs the size
// meant for the frame: 1 + 1 device pixels at scale 2 become 1 + 0.
FrameExtents layoutExtents(FrameExtents device, int scale);

struct Placement {
  Rect frame;        // the outer frame: the mode's size and place
  int clientWidth;   // the frame less the extents
  int clientHeight;
};

// Where the window goes in mode, on the work area at scale; sizes and the
// work area are in the same pixels. Every product with the scale is cut to a
// whole number first. A compact window taller or wider than the work area is
// cut to it and kept inside.
Placement placeWindow(WindowMode mode, double scale, Rect workArea, FrameExtents extents);

// Whether (x, y) lies on the overlay's expand button: the top-right corner of
// the strip, strip pixels below the window's top (unscaled). client is the
// window's area on the screen in the same pixels as the point.
bool hitsExpandButton(Rect client, double scale, int strip, int x, int y);

}  // namespace cm
