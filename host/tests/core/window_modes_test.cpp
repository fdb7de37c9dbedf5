#include "core/window_modes.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "core/counter.h"

namespace cm {
namespace {

// A window that records what the modes do to it.
class FakeWindow : public ModeWindow {
 public:
  struct Applied {
    WindowMode mode;
    bool clickThrough;
    Rect frame;
    Show show;
  };

  Rect workArea() override { return area; }
  double placementScale() override { return 1; }
  FrameExtents frameExtents(WindowMode mode) override { return mode == WindowMode::Full ? decorated : FrameExtents{}; }
  void apply(WindowMode mode, bool clickThrough, const Placement& where, Show show) override {
    applied.push_back({mode, clickThrough, where.frame, show});
    client = where.frame;
    if (show == Show::NoActivate) visible = true;
  }
  void hide() override { visible = false; }
  void showNoActivate() override { visible = true; }
  bool fullscreenInFront() override { return fullscreen; }
  std::optional<Rect> visibleClient() override { return visible ? std::optional<Rect>(client) : std::nullopt; }
  double deviceScale() override { return 1; }

  Rect area{0, 0, 1920, 1040};
  FrameExtents decorated{};
  std::vector<Applied> applied;
  Rect client;
  bool visible = false;
  bool fullscreen = false;
};

struct Modes {
  Modes() : modes(window, log, [this] { return prefs; }, [this](std::function<void()> fn) { queued.push_back(std::move(fn)); }) {}

  void runQueued() {
    while (!queued.empty()) {
      auto fn = std::move(queued.front());
      queued.pop_front();
      fn();
    }
  }

  FakeWindow window;
  Log log;
  Prefs prefs;
  std::deque<std::function<void()>> queued;
  WindowModes modes;
};

TEST(WindowModes, NoModeBeforeTheFirstSetModeThenTheAppliedName) {
  Modes m;
  EXPECT_EQ(m.modes.modeText(), "");
  m.modes.setMode("Overlay");
  EXPECT_EQ(m.modes.modeText(), "full");
  m.modes.setMode("cta");
  EXPECT_EQ(m.modes.modeText(), "cta");
  EXPECT_EQ(m.window.applied.back().frame, (Rect{1644, 746, 264, 282}));
}

TEST(WindowModes, ClickThroughOnlyInTheOverlayAndOnlyWhenWanted) {
  Modes m;
  m.prefs.clickThrough = true;
  for (const char* name : {"overlay", "cta", "chest", "full"}) m.modes.setMode(name);
  std::vector<bool> through;
  for (const auto& applied : m.window.applied) through.push_back(applied.clickThrough);
  EXPECT_EQ(through, (std::vector<bool>{true, false, false, false}));
  m.prefs.clickThrough = false;
  m.modes.setMode("overlay");
  EXPECT_FALSE(m.window.applied.back().clickThrough);
}

TEST(WindowModes, HiddenStaysHiddenBetweenTheStripModesOnly) {
  struct Row {
    const char* from;
    const char* to;
    bool keptHidden;
  };
  const Row rows[] = {
      {"overlay", "cta", true}, {"cta", "overlay", true},   {"overlay", "overlay", true},
      {"overlay", "chest", false}, {"cta", "full", false}, {"full", "overlay", false},
  };
  for (const Row& row : rows) {
    for (bool byHotkey : {true, false}) {
      Modes m;
      m.modes.setMode(row.from);
      if (byHotkey) {
        m.modes.hotkey(kVkH);
      } else {
        m.window.fullscreen = true;
        m.modes.checkFullscreen();
      }
      bool hiddenBefore = !m.window.visible;
      m.modes.setMode(row.to);
      std::string what = std::string(row.from) + " -> " + row.to + (byHotkey ? " (Ctrl+Alt+H)" : " (full screen)");
      if (row.from == std::string("full") && !byHotkey) {
        EXPECT_FALSE(hiddenBefore) << what << ": the watcher leaves the big window alone";
        continue;
      }
      EXPECT_TRUE(hiddenBefore) << what;
      EXPECT_EQ(m.window.applied.back().show, row.keptHidden ? Show::Keep : Show::NoActivate) << what;
      EXPECT_EQ(m.modes.hidden() || m.modes.fsHidden(), row.keptHidden) << what;
      EXPECT_EQ(m.window.visible, !row.keptHidden) << what;
    }
  }
}

// The page is woken with a change of the mode its pulls report, never with
// a mode set again or the window hidden.
TEST(WindowModes, ReportsEveryChangeOfTheModeAndNothingElse) {
  Modes m;
  int changes = 0;
  m.modes.onModeChange([&changes] { changes += 1; });
  m.modes.setMode("overlay");
  EXPECT_EQ(changes, 1) << "the first mode";
  m.modes.setMode("overlay");
  m.modes.replace();
  m.modes.hotkey(kVkH);
  m.modes.hotkey(kVkH);
  EXPECT_EQ(changes, 1);
  m.modes.setMode("cta");
  m.modes.hotkey(kVkF);
  m.modes.minimised();
  EXPECT_EQ(changes, 4) << "cta, full by Ctrl+Alt+F, the overlay on minimising";
}

TEST(WindowModes, CtrlAltFTogglesTheBigWindowAndCtrlAltHHidesInEveryMode) {
  Modes m;
  m.modes.setMode("full");
  m.modes.hotkey(kVkF);
  EXPECT_EQ(m.modes.mode(), WindowMode::Overlay);
  m.modes.setMode("chest");
  m.modes.hotkey(kVkF);
  EXPECT_EQ(m.modes.mode(), WindowMode::Full);
  m.modes.hotkey(kVkH);
  EXPECT_FALSE(m.window.visible);
  EXPECT_TRUE(m.modes.hidden());
  m.modes.hotkey(kVkH);
  EXPECT_TRUE(m.window.visible);
  EXPECT_EQ(m.modes.mode(), WindowMode::Full);
}

TEST(WindowModes, TheWatcherHidesTheStripOverFullScreenAndShowsItAgain) {
  Modes m;
  m.modes.setMode("overlay");
  m.window.fullscreen = true;
  m.modes.checkFullscreen();
  EXPECT_FALSE(m.window.visible);
  EXPECT_TRUE(m.modes.fsHidden());
  m.window.fullscreen = false;
  m.modes.checkFullscreen();
  EXPECT_TRUE(m.window.visible);
  EXPECT_FALSE(m.modes.fsHidden());

  // Switching the preference off shows a hidden strip at the next check.
  m.window.fullscreen = true;
  m.modes.checkFullscreen();
  m.prefs.hideFullscreen = false;
  m.modes.checkFullscreen();
  EXPECT_TRUE(m.window.visible);

  // Hidden by hand, the watcher does not show it.
  m.prefs.hideFullscreen = true;
  m.window.fullscreen = false;
  m.modes.hotkey(kVkH);
  m.modes.checkFullscreen();
  EXPECT_FALSE(m.window.visible);
}

TEST(WindowModes, TheWatcherLeavesTheBigWindowAndTheChestStageAlone) {
  for (const char* name : {"full", "chest"}) {
    Modes m;
    m.modes.setMode(name);
    m.window.fullscreen = true;
    m.modes.checkFullscreen();
    EXPECT_TRUE(m.window.visible) << name;
  }
}

TEST(WindowModes, ClosingOrMinimisingTheBigWindowGivesTheOverlayUnlessQuitting) {
  Modes m;
  m.modes.setMode("full");
  m.modes.minimised();
  EXPECT_EQ(m.modes.mode(), WindowMode::Overlay);
  m.modes.setMode("cta");
  m.modes.minimised();
  EXPECT_EQ(m.modes.mode(), WindowMode::Cta);
  m.modes.setMode("full");
  m.modes.closeRequested();
  EXPECT_EQ(m.modes.mode(), WindowMode::Overlay);
  m.modes.setMode("full");
  m.modes.setQuitting();
  m.modes.closeRequested();
  EXPECT_EQ(m.modes.mode(), WindowMode::Full);
}

TEST(WindowModes, TheExpandButtonSwitchesOnlyIfTheClickStillHitsOnTheUiThread) {
  const int x = 1908 - 20, y = 806 + 40;  // on the overlay's button
  Modes m;
  m.modes.setMode("overlay");
  EXPECT_TRUE(m.modes.expandHit(x, y));
  m.runQueued();
  EXPECT_EQ(m.modes.mode(), WindowMode::Full);

  // A chest opened between the press and the queued switch.
  m.modes.setMode("overlay");
  EXPECT_TRUE(m.modes.expandHit(x, y));
  m.modes.setMode("chest");
  m.runQueued();
  EXPECT_EQ(m.modes.mode(), WindowMode::Chest);

  // Hidden strips and the chest stage have no button to hit.
  EXPECT_FALSE(m.modes.expandHit(x, y));
  m.modes.setMode("overlay");
  m.modes.hotkey(kVkH);
  EXPECT_FALSE(m.modes.expandHit(x, y));
}

}  // namespace
}  // namespace cm
