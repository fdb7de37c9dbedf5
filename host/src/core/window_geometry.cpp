#include "core/window_geometry.h"

#include <algorithm>

namespace cm {

namespace {

struct ModeRow {
  WindowMode mode;
  std::string_view name;
  bool small;
  int strip;
  int extraHeight;  // above the strip
};

constexpr ModeRow kModes[] = {
    {WindowMode::Full, "full", false, 0, 0},
    {WindowMode::Overlay, "overlay", true, 0, 0},
    {WindowMode::Cta, "cta", true, 60, 60},
    {WindowMode::Chest, "chest", false, 0, 360},
};

constexpr int kFullWidth = 980;
constexpr int kFullHeight = 780;
constexpr int kStripWidth = 264;
constexpr int kStripHeight = 222;
constexpr int kMargin = 12;

// The expand button's box, unscaled, from the strip's top-right corner.
constexpr int kButtonWidth = 30;
constexpr int kButtonTop = 28;
constexpr int kButtonBottom = 54;

const ModeRow& rowOf(WindowMode mode) {
  for (const ModeRow& row : kModes)
    if (row.mode == mode) return row;
  return kModes[0];
}

int scaled(int value, double scale) { return static_cast<int>(value * scale); }

}  // namespace

WindowMode modeFromName(std::string_view name) {
  for (const ModeRow& row : kModes)
    if (row.name == name) return row.mode;
  return WindowMode::Full;
}

std::string_view modeName(WindowMode mode) { return rowOf(mode).name; }
bool isSmall(WindowMode mode) { return rowOf(mode).small; }
bool isCompact(WindowMode mode) { return mode != WindowMode::Full; }
int stripOffset(WindowMode mode) { return rowOf(mode).strip; }

FrameExtents layoutExtents(FrameExtents device, int scale) {
  const int s = std::max(1, scale);
  auto up = [s](int value) { return (std::max(0, value) + s - 1) / s; };
  const int across = up(device.left + device.right);
  const int down = up(device.top + device.bottom);
  const int left = std::min(up(device.left), across);
  const int top = std::min(up(device.top), down);
  return FrameExtents{left, across - left, top, down - top};
}

Placement placeWindow(WindowMode mode, double scale, Rect area, FrameExtents extents) {
  Rect frame;
  if (mode == WindowMode::Full) {
    frame.width = std::min(scaled(kFullWidth, scale), area.width);
    frame.height = std::min(scaled(kFullHeight, scale), area.height);
    frame.x = area.x + (area.width - frame.width) / 2;
    frame.y = area.y + (area.height - frame.height) / 2;
  } else {
    const int margin = scaled(kMargin, scale);
    frame.width = std::min(scaled(kStripWidth, scale), area.width);
    frame.height = std::min(scaled(kStripHeight, scale) + scaled(rowOf(mode).extraHeight, scale), area.height);
    frame.x = std::max(area.x, area.x + area.width - frame.width - margin);
    frame.y = std::max(area.y, area.y + area.height - frame.height - margin);
  }
  Placement placed{frame, 0, 0};
  placed.clientWidth = std::max(1, frame.width - extents.left - extents.right);
  placed.clientHeight = std::max(1, frame.height - extents.top - extents.bottom);
  return placed;
}

bool hitsExpandButton(Rect client, double scale, int strip, int x, int y) {
  const int right = client.x + client.width;
  const int stripTop = client.y + scaled(strip, scale);
  return right - scaled(kButtonWidth, scale) <= x && x < right && stripTop + scaled(kButtonTop, scale) <= y &&
         y < stripTop + scaled(kButtonBottom, scale);
}

}  // namespace cm
