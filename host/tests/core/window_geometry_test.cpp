#include "core/window_geometry.h"

#include <gtest/gtest.h>

namespace cm {
namespace {

TEST(WindowMode, NamesOtherThanTheFourExactOnesMeanTheBigWindow) {
  const std::pair<const char*, WindowMode> rows[] = {
      {"full", WindowMode::Full},   {"overlay", WindowMode::Overlay}, {"cta", WindowMode::Cta},
      {"chest", WindowMode::Chest}, {"Overlay", WindowMode::Full},    {"CTA", WindowMode::Full},
      {"", WindowMode::Full},       {"overlay ", WindowMode::Full},   {"strip", WindowMode::Full},
  };
  for (const auto& [name, mode] : rows) EXPECT_EQ(modeFromName(name), mode) << '"' << name << '"';
  for (WindowMode mode : {WindowMode::Full, WindowMode::Overlay, WindowMode::Cta, WindowMode::Chest})
    EXPECT_EQ(modeFromName(modeName(mode)), mode);
}

TEST(WindowMode, OnlyTheStripModesAreSmallAndOnlyTheChestFieldMovesTheStrip) {
  EXPECT_FALSE(isSmall(WindowMode::Full));
  EXPECT_TRUE(isSmall(WindowMode::Overlay));
  EXPECT_TRUE(isSmall(WindowMode::Cta));
  EXPECT_FALSE(isSmall(WindowMode::Chest));
  EXPECT_EQ(stripOffset(WindowMode::Cta), 60);
  for (WindowMode mode : {WindowMode::Full, WindowMode::Overlay, WindowMode::Chest}) EXPECT_EQ(stripOffset(mode), 0);
}

TEST(PlaceWindow, SizesAndPlacesEachMode) {
  struct Row {
    const char* what;
    WindowMode mode;
    double scale;
    Rect area;
    Rect frame;
  };
  const Rect hd{0, 0, 1920, 1040};
  const Row rows[] = {
      {"big window, centred", WindowMode::Full, 1, hd, {470, 130, 980, 780}},
      {"big window cut to a short work area", WindowMode::Full, 1, {0, 0, 1280, 680}, {150, 0, 980, 680}},
      {"big window at 1.5, cut to the work area", WindowMode::Full, 1.5, hd, {225, 0, 1470, 1040}},
      {"big window at 1.5 fits a large work area", WindowMode::Full, 1.5, {0, 0, 2560, 1400}, {545, 115, 1470, 1170}},
      {"big window on a work area that does not start at 0", WindowMode::Full, 1, {100, 30, 1180, 800}, {200, 40, 980, 780}},
      {"odd leftovers are cut toward zero", WindowMode::Full, 1, {0, 0, 1281, 781}, {150, 0, 980, 780}},
      {"overlay", WindowMode::Overlay, 1, hd, {1644, 806, 264, 222}},
      {"overlay at 1.5", WindowMode::Overlay, 1.5, hd, {1920 - 396 - 18, 1040 - 333 - 18, 396, 333}},
      {"chest field at 1.5", WindowMode::Cta, 1.5, hd, {1920 - 396 - 18, 1040 - 423 - 18, 396, 423}},
      {"chest stage at 1.5", WindowMode::Chest, 1.5, hd, {1920 - 396 - 18, 1040 - 873 - 18, 396, 873}},
      {"chest stage at 1.25 cuts each product first", WindowMode::Chest, 1.25, hd, {1920 - 330 - 15, 1040 - 727 - 15, 330, 727}},
      {"work area beside a panel on the left", WindowMode::Overlay, 1, {48, 0, 1232, 800}, {1280 - 264 - 12, 800 - 222 - 12, 264, 222}},
      {"chest stage taller than a short work area stays inside it", WindowMode::Chest, 1, {0, 24, 1024, 500}, {748, 24, 264, 500}},
      {"chest stage just fits without its margin", WindowMode::Chest, 1, {0, 0, 800, 590}, {524, 0, 264, 582 }},
  };
  for (const Row& row : rows) {
    Placement placed = placeWindow(row.mode, row.scale, row.area, {});
    EXPECT_EQ(placed.frame, row.frame) << row.what << ": got " << placed.frame.x << "," << placed.frame.y << " "
                                       << placed.frame.width << "x" << placed.frame.height;
    EXPECT_EQ(placed.clientWidth, row.frame.width) << row.what;
    EXPECT_EQ(placed.clientHeight, row.frame.height) << row.what;
  }
}

TEST(PlaceWindow, TheModeSizeIsTheOuterFrameAndTheClientLosesTheExtents) {
  Placement placed = placeWindow(WindowMode::Full, 1, {0, 0, 1920, 1040}, {1, 1, 22, 4});
  EXPECT_EQ(placed.frame, (Rect{470, 130, 980, 780}));
  EXPECT_EQ(placed.clientWidth, 978);
  EXPECT_EQ(placed.clientHeight, 754);
}

TEST(PlaceWindow, AtAWholeScaleTheRealFrameNeverOverhangsTheModeSize) {
  struct Row {
    const char* what;
    int scale;
    FrameExtents device;  // as the window manager reports them
    FrameExtents layout;
  };
  const Row rows[] = {
      {"scale 1 keeps them", 1, {1, 1, 20, 1}, {1, 1, 20, 1}},
      {"scale 2, odd sides", 2, {1, 1, 20, 1}, {1, 0, 10, 1}},
      {"scale 2, even sides", 2, {2, 2, 24, 2}, {1, 1, 12, 1}},
      {"scale 3", 3, {1, 1, 1, 1}, {1, 0, 1, 0}},
      {"no frame", 2, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  // The work area of a 1280 x 800 screen less a 40-pixel panel, in layout pixels.
  for (const Row& row : rows) {
    const Rect area{0, 0, 1280 / row.scale, 760 / row.scale};
    EXPECT_EQ(layoutExtents(row.device, row.scale), row.layout) << row.what;
    for (WindowMode mode : {WindowMode::Full, WindowMode::Overlay, WindowMode::Chest}) {
      Placement placed = placeWindow(mode, 1, area, layoutExtents(row.device, row.scale));
      const int width = placed.clientWidth * row.scale + row.device.left + row.device.right;
      const int height = placed.clientHeight * row.scale + row.device.top + row.device.bottom;
      EXPECT_LE(width, placed.frame.width * row.scale) << row.what << " " << modeName(mode);
      EXPECT_LE(height, placed.frame.height * row.scale) << row.what << " " << modeName(mode);
      EXPECT_GT(width + row.scale, placed.frame.width * row.scale) << row.what << " " << modeName(mode);
      EXPECT_GT(height + row.scale, placed.frame.height * row.scale) << row.what << " " << modeName(mode);
    }
  }
}

TEST(ExpandButton, HitsTheTopRightCornerOfTheStrip) {
  const Rect overlay{1644, 806, 264, 222};
  struct Row {
    const char* what;
    Rect client;
    double scale;
    int strip;
    int x, y;
    bool hit;
  };
  const Row rows[] = {
      {"20 from the right, 40 below the top", overlay, 1, 0, 1908 - 20, 806 + 40, true},
      {"first column of the box", overlay, 1, 0, 1908 - 30, 806 + 28, true},
      {"left of the box", overlay, 1, 0, 1908 - 31, 806 + 40, false},
      {"the right edge itself is outside", overlay, 1, 0, 1908, 806 + 40, false},
      {"above the box", overlay, 1, 0, 1908 - 20, 806 + 27, false},
      {"last row of the box", overlay, 1, 0, 1908 - 20, 806 + 53, true},
      {"below the box", overlay, 1, 0, 1908 - 20, 806 + 54, false},
      {"with the chest field the same place is above the strip", {1644, 746, 264, 282}, 1, 60, 1888, 746 + 40, false},
      {"with the chest field the button sits 60 lower", {1644, 746, 264, 282}, 1, 60, 1888, 746 + 100, true},
      {"at scale 2 the box is twice as large", {0, 0, 528, 444}, 2, 0, 528 - 60, 56, true},
      {"at scale 2, left of the box", {0, 0, 528, 444}, 2, 0, 528 - 61, 60, false},
      {"at scale 2 the chest field is 120 device pixels", {0, 0, 528, 564}, 2, 60, 500, 120 + 60, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(hitsExpandButton(row.client, row.scale, row.strip, row.x, row.y), row.hit) << row.what;
}

}  // namespace
}  // namespace cm
