#include "core/prefs.h"

#include <gtest/gtest.h>

#include "fake_platform.h"

namespace cm {
namespace {

TEST(DecodePrefs, ReadsTheFourKeys) {
  struct Row {
    std::string text;
    bool ok;
    Prefs prefs;
  };
  const Row rows[] = {
      {"{}", true, {false, false, false, false}},
      {R"({"paused":true})", true, {false, false, true, false}},
      {R"({"hideFullscreen":true,"autostart":true,"paused":false,"clickThrough":true})", true, {true, true, false, true}},
      {R"({"paused":true,"other":[1,2],"ui":{"tab":"hero"}})", true, {false, false, true, false}},
      {R"({"paused":1})", false, {}},
      {R"({"paused":"true"})", false, {}},
      {R"({"autostart":null})", false, {}},
      {"null", false, {}},
      {"[]", false, {}},
      {"true", false, {}},
      {R"({"paused":true)", false, {}},
      {"", false, {}},
      {std::string("{}\0{\"paused\":1}", 15), false, {}},
  };
  for (const Row& row : rows) {
    Result<Prefs> decoded = decodePrefs(row.text);
    ASSERT_EQ(decoded.ok(), row.ok) << row.text;
    if (!row.ok) {
      EXPECT_FALSE(decoded.error().message.empty());
      continue;
    }
    EXPECT_EQ(decoded.value().hideFullscreen, row.prefs.hideFullscreen) << row.text;
    EXPECT_EQ(decoded.value().autostart, row.prefs.autostart) << row.text;
    EXPECT_EQ(decoded.value().paused, row.prefs.paused) << row.text;
    EXPECT_EQ(decoded.value().clickThrough, row.prefs.clickThrough) << row.text;
  }
}

struct PrefsStoreTest : ::testing::Test {
  Counter counter;
  test::FakePlatform platform;
  PrefsStore prefs{counter, platform};
};

TEST_F(PrefsStoreTest, StartsWithTheHostDefaults) {
  Prefs p = prefs.current();
  EXPECT_TRUE(p.hideFullscreen);
  EXPECT_FALSE(p.autostart || p.paused || p.clickThrough);
}

TEST_F(PrefsStoreTest, PausedOnlyAlsoTurnsOffHidingOverFullScreen) {
  ASSERT_TRUE(prefs.set(R"({"paused":true})").ok());
  EXPECT_TRUE(counter.paused());
  EXPECT_FALSE(prefs.current().hideFullscreen);
  ASSERT_TRUE(prefs.set("{}").ok());
  EXPECT_FALSE(counter.paused());
}

TEST_F(PrefsStoreTest, InvalidTextChangesNothing) {
  ASSERT_TRUE(prefs.set(R"({"paused":true,"autostart":true})").ok());
  Status rejected = prefs.set(R"({"paused":"no"})");
  EXPECT_FALSE(rejected.ok());
  EXPECT_TRUE(counter.paused());
  EXPECT_TRUE(prefs.current().autostart);
  EXPECT_EQ(platform.autostarts, std::vector<bool>{true});
}

TEST_F(PrefsStoreTest, AutostartIsAppliedAtTheFirstPushThenWhenItChanges) {
  ASSERT_TRUE(prefs.set(R"({"autostart":true})").ok());
  ASSERT_TRUE(prefs.set(R"({"autostart":true,"paused":true})").ok());
  ASSERT_TRUE(prefs.set(R"({"autostart":false})").ok());
  EXPECT_EQ(platform.autostarts, (std::vector<bool>{true, false}));
  ASSERT_TRUE(prefs.set("{}").ok());
  EXPECT_EQ(platform.autostarts.size(), 2u);
}

TEST_F(PrefsStoreTest, TheFirstPushWithAutostartOffRemovesALeftoverEntry) {
  ASSERT_TRUE(prefs.set(R"({"paused":false})").ok());
  ASSERT_TRUE(prefs.set(R"({"paused":true})").ok());
  EXPECT_EQ(platform.autostarts, std::vector<bool>{false});
}

TEST_F(PrefsStoreTest, ClickThroughReappliesOnlyTheOverlay) {
  struct Row {
    const char* mode;
    std::vector<std::string> modesSet;
  };
  for (const Row& row : {Row{"overlay", {"overlay"}}, Row{"cta", {}}, Row{"chest", {}}, Row{"full", {}}}) {
    test::FakePlatform platform;
    platform.current = row.mode;
    PrefsStore store(counter, platform);
    ASSERT_TRUE(store.set(R"({"clickThrough":true})").ok());
    EXPECT_TRUE(platform.modes.empty()) << "queued, not applied during the call";
    platform.runQueued();
    EXPECT_EQ(platform.modes, row.modesSet) << row.mode;
    ASSERT_TRUE(store.set(R"({"clickThrough":true})").ok());
    platform.runQueued();
    EXPECT_EQ(platform.modes, row.modesSet) << "unchanged value, " << row.mode;
  }
}

}  // namespace
}  // namespace cm
