#include "core/bridge.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/core_app.h"
#include "fake_platform.h"
#include "temp_dir.h"

namespace cm {
namespace {

using test::readFile;

// No leaderboard address: the board's calls answer at once as offline, and
// the tests send nothing over the network.
const bool kNoBoardAddress = setenv("CLACKMOOR_BOARD_URL", "none", 1) == 0;

struct BridgeTest : ::testing::Test {
  test::TempDir dir;
  test::FakePlatform platform;
  Log log;
  CoreApp app{dir.path(), log, platform, BuildKind::Normal};

  void SetUp() override { ASSERT_TRUE(log.open(dir.path() / "clackmoor.log")); }

  BridgeAnswer call(std::string_view name, std::string_view args) {
    int replies = 0;
    BridgeAnswer answer;
    app.bridge.call(name, args, [&](BridgeAnswer a) {
      ++replies;
      answer = std::move(a);
    });
    EXPECT_EQ(replies, 1) << name;
    return answer;
  }
  std::string logText() { return readFile(dir.path() / "clackmoor.log"); }
};

TEST_F(BridgeTest, WrongArgumentCountsAndTypesReject) {
  struct Row {
    const char* name;
    std::string_view args;
    const char* error;  // nullptr: accepted
  };
  const Row rows[] = {
      {"cmLoad", "[]", nullptr},
      {"cmLoad", "[1]", "cmLoad: expected 0 arguments, got 1"},
      {"cmSave", "[]", "cmSave: expected 1 argument, got 0"},
      {"cmSave", "[{}]", "cmSave: argument 1 must be a string"},
      {"cmSave", "[null]", "cmSave: argument 1 must be a string"},
      {"cmSave", R"(["{}","{}"])", "cmSave: expected 1 argument, got 2"},
      {"cmPull", "[]", nullptr},
      {"cmReport", R"([1,"{}"])", nullptr},
      {"cmReport", R"(["1","{}"])", "cmReport: argument 1 must be an integer"},
      {"cmReport", R"([1.5,"{}"])", "cmReport: argument 1 must be an integer"},
      {"cmReport", R"([1,{}])", "cmReport: argument 2 must be a string"},
      {"cmReport", "[1]", "cmReport: expected 2 arguments, got 1"},
      {"cmDelete", R"([2,"abc"])", nullptr},
      {"cmDelete", R"([18446744073709551615,"abc"])", "cmDelete: argument 1 is out of range"},
      {"cmBoard", "[3]", nullptr},
      {"cmBoard", "[-3]", nullptr},
      {"cmBoard", "[]", "cmBoard: expected 1 argument, got 0"},
      {"cmBoard", "[true]", "cmBoard: argument 1 must be an integer"},
      {"cmMode", R"(["full"])", nullptr},
      {"cmMode", "[1]", "cmMode: argument 1 must be a string"},
      {"cmPrefs", R"(["{}"])", nullptr},
      {"cmPrefs", R"([{}])", "cmPrefs: argument 1 must be a string"},
      {"cmReady", R"(["script"])", nullptr},
      {"cmReady", R"(["script","shown"])", "cmReady: expected 1 argument, got 2"},
      {"cmQuit", "[]", nullptr},
      {"cmQuit", "{}", "cmQuit: arguments are not a JSON array"},
      {"cmQuit", "[", "cmQuit: arguments are not a JSON array"},
      {"cmQuit", std::string_view("[]\0[1]", 6), "cmQuit: arguments are not a JSON array"},
      {"cmNope", "[]", "unknown host function cmNope"},
  };
  for (const Row& row : rows) {
    BridgeAnswer answer = call(row.name, row.args);
    if (row.error) {
      EXPECT_EQ(answer.kind, BridgeAnswer::Kind::Reject) << row.name << row.args;
      EXPECT_EQ(answer.text, row.error) << row.name << row.args;
    } else {
      EXPECT_NE(answer.kind, BridgeAnswer::Kind::Reject) << row.name << row.args << ": " << answer.text;
    }
  }
}

TEST_F(BridgeTest, PullReturnsTheRecordAndResetsTheCounts) {
  platform.current = "overlay";
  platform.dpi = 96;
  app.counter.keyboard({Source::Device, 0x1E, 0, 0x41});
  app.counter.mouse({Source::Device, kLeftDown, Point{0, 0}});
  app.counter.mouse({Source::Device, 0, Point{960, 0}});
  BridgeAnswer first = call("cmPull", "[]");
  ASSERT_EQ(first.kind, BridgeAnswer::Kind::Text);
  EXPECT_EQ(first.text, R"({"c":1,"k":1,"m":0.254,"mode":"overlay"})");
  BridgeAnswer second = call("cmPull", "[]");
  auto record = nlohmann::json::parse(second.text);
  EXPECT_EQ(record["k"], 0);
  EXPECT_EQ(record["c"], 0);
  EXPECT_EQ(record["m"], 0.0);
  EXPECT_EQ(record["mode"], "overlay");
}

TEST_F(BridgeTest, LoadAndSaveRoundTripAndRejectInvalidSaves) {
  BridgeAnswer empty = call("cmLoad", "[]");
  EXPECT_EQ(empty.kind, BridgeAnswer::Kind::Text);
  EXPECT_EQ(empty.text, "");

  EXPECT_EQ(call("cmSave", R"(["{\"state\":{}}"])").kind, BridgeAnswer::Kind::Null);
  app.saves.waitIdle();
  EXPECT_EQ(call("cmLoad", "[]").text, R"({"state":{}})");

  std::string huge = nlohmann::json::array({"\"" + std::string(kMaxSaveBytes, 'a') + "\""}).dump();
  BridgeAnswer rejected = call("cmSave", huge);
  EXPECT_EQ(rejected.kind, BridgeAnswer::Kind::Reject);
  EXPECT_EQ(rejected.text, "invalid save");
  EXPECT_EQ(call("cmSave", R"(["{"])").text, "invalid save");
  app.saves.waitIdle();
  EXPECT_EQ(call("cmLoad", "[]").text, R"({"state":{}})");
}

TEST_F(BridgeTest, LoadRejectsASaveThatCannotBeRead) {
  std::filesystem::create_directory(dir.path() / "save.json");
  BridgeAnswer answer = call("cmLoad", "[]");
  EXPECT_EQ(answer.kind, BridgeAnswer::Kind::Reject);
  EXPECT_NE(answer.text.find("save.json"), std::string::npos);
  EXPECT_NE(logText().find("load: "), std::string::npos);
}

TEST_F(BridgeTest, LeaderboardCallsAnswerLaterThroughCmDoneAsOffline) {
  EXPECT_EQ(call("cmReport", R"([7,"{\"key\":\"k\"}"])").kind, BridgeAnswer::Kind::Null);
  EXPECT_EQ(call("cmDelete", R"([8,"k"])").kind, BridgeAnswer::Kind::Null);
  EXPECT_EQ(call("cmBoard", "[9]").kind, BridgeAnswer::Kind::Null);
  EXPECT_TRUE(platform.evals.empty()) << "answers come through the UI queue";
  platform.runQueued();
  ASSERT_EQ(platform.evals.size(), 3u);
  EXPECT_EQ(platform.evals[0], R"x(window.cmDone(7, "{\"body\":\"\",\"status\":0}"))x");
  EXPECT_EQ(platform.evals[1], R"x(window.cmDone(8, "{\"body\":\"\",\"status\":0}"))x");
  EXPECT_EQ(platform.evals[2], R"x(window.cmDone(9, "{}"))x");
  std::string text = logText();
  EXPECT_NE(text.find(" POST /report: "), std::string::npos);
  EXPECT_NE(text.find(" POST /delete: "), std::string::npos);
  EXPECT_NE(text.find(" GET /board: "), std::string::npos);
}

TEST_F(BridgeTest, TestBuildRefusesLeaderboardWrites) {
  test::FakePlatform testPlatform;
  CoreApp testApp(dir.path() / "t", log, testPlatform, BuildKind::Test);
  testApp.bridge.call("cmReport", R"([1,"{}"])", [](BridgeAnswer) {});
  testPlatform.runQueued();
  ASSERT_EQ(testPlatform.evals.size(), 1u);
  EXPECT_EQ(testPlatform.evals[0], R"x(window.cmDone(1, "{\"body\":\"\",\"status\":0}"))x");
  EXPECT_NE(logText().find("POST /report: test build: no leaderboard"), std::string::npos);
}

TEST_F(BridgeTest, ModeIsLoggedAtOnceAndAppliedLater) {
  call("cmMode", R"(["overlay"])");
  EXPECT_NE(logText().find(" mode overlay (Seite)\n"), std::string::npos);
  EXPECT_TRUE(platform.modes.empty());
  platform.runQueued();
  EXPECT_EQ(platform.modes, std::vector<std::string>{"overlay"});
}

TEST_F(BridgeTest, SetAsideRenamesTheSaveAndLogsWhy) {
  EXPECT_EQ(call("cmSetAside", "[]").kind, BridgeAnswer::Kind::Reject);
  BridgeAnswer none = call("cmSetAside", R"(["not JSON"])");
  EXPECT_EQ(none.kind, BridgeAnswer::Kind::Text);
  EXPECT_EQ(none.text, "");
  test::writeFile(dir.path() / "save.json", "{broken");
  BridgeAnswer kept = call("cmSetAside", R"(["not JSON"])");
  ASSERT_EQ(kept.kind, BridgeAnswer::Kind::Text);
  EXPECT_EQ(kept.text.rfind("save.rejected-", 0), 0u) << kept.text;
  EXPECT_EQ(readFile(dir.path() / kept.text), "{broken");
  EXPECT_NE(logText().find("save set aside as " + kept.text + " (not JSON)"), std::string::npos);
}

TEST_F(BridgeTest, QuitIsQueued) {
  EXPECT_EQ(call("cmQuit", "[]").kind, BridgeAnswer::Kind::Null);
  EXPECT_EQ(platform.quits, 0);
  platform.runQueued();
  EXPECT_EQ(platform.quits, 1);
}

TEST_F(BridgeTest, ReadyWritesATimingLine) {
  log.startTiming();
  call("cmReady", R"(["shown"])");
  std::string text = logText();
  EXPECT_NE(text.find(" page shown +"), std::string::npos) << text;
}

TEST_F(BridgeTest, PageErrorsAreLoggedOnOneLineEachUpToTheRunsLimit) {
  EXPECT_EQ(call("cmPageError", R"(["TypeError: x is null (/views/hud.js:12)\nsecond line"])").kind,
            BridgeAnswer::Kind::Null);
  std::string text = logText();
  EXPECT_NE(text.find(" page error: TypeError: x is null (/views/hud.js:12) second line\n"), std::string::npos) << text;
  EXPECT_EQ(call("cmPageError", "[]").kind, BridgeAnswer::Kind::Reject);
  for (int i = 1; i < kPageErrorLines + 20; ++i) call("cmPageError", R"(["again"])");
  text = logText();
  std::size_t lines = 0;
  for (std::size_t at = text.find("page error: again"); at != std::string::npos; at = text.find("page error: again", at + 1))
    ++lines;
  EXPECT_EQ(lines, static_cast<std::size_t>(kPageErrorLines - 2));
  EXPECT_NE(text.find("page error: further page errors of this run are not logged"), std::string::npos);
}

TEST(PageErrorLine, ControlCharactersBecomeSpacesAndLongTextIsCutWhole) {
  EXPECT_EQ(pageErrorLine("a\tb\r\nc\x7f"), "a b  c ");
  EXPECT_EQ(pageErrorLine(std::string(kPageErrorBytes, 'x')), std::string(kPageErrorBytes, 'x'));
  // "é" is two bytes; a cut inside one drops the whole character.
  std::string wide = std::string(kPageErrorBytes - 1, 'x') + "\xc3\xa9tail";
  EXPECT_EQ(pageErrorLine(wide), std::string(kPageErrorBytes - 1, 'x') + "…");
}

TEST_F(BridgeTest, PrefsDrivePausingAndRejectBadText) {
  EXPECT_EQ(call("cmPrefs", R"(["{\"paused\":true}"])").kind, BridgeAnswer::Kind::Null);
  EXPECT_TRUE(app.counter.paused());
  BridgeAnswer bad = call("cmPrefs", R"(["{\"paused\":3}"])");
  EXPECT_EQ(bad.kind, BridgeAnswer::Kind::Reject);
  EXPECT_TRUE(app.counter.paused());
}

TEST(BridgeScript, BindsEveryFunctionInOrderAndDefinesCMHost) {
  std::string script =
      bridgeScript({Binding::WebKitMessageHandlers, "linux", "/home/a \"b\"/Clackmoor", {}, "2026.12.15.1040-local"});
  std::size_t last = 0;
  for (std::string_view name : kBridgeFunctions) {
    std::string stub = "window." + std::string(name) + " = function () { return window.webkit.messageHandlers." +
                       std::string(name) + ".postMessage(JSON.stringify(";
    std::size_t at = script.find(stub);
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at + 1, last) << name << " out of order";
    last = at + 1;
  }
  EXPECT_NE(script.find("window.cmDone = function (id, result)"), std::string::npos);
  EXPECT_NE(script.find("window.CMHost = {"), std::string::npos);
  EXPECT_NE(script.find(R"(window.CMHost.platform = {"dataDir":"/home/a \"b\"/Clackmoor","os":"linux",)"
                        R"("version":"2026.12.15.1040-local"};)"),
            std::string::npos);
  EXPECT_EQ(script.find("testOffset"), std::string::npos);
}

TEST(BridgeScript, PlatformRecordTellsHowInputIsCounted) {
  BridgeScriptSettings settings{Binding::Native, "linux", "/d", {}, "1"};
  settings.input = "xwayland-only";
  EXPECT_NE(bridgeScript(settings).find(
                R"(window.CMHost.platform = {"dataDir":"/d","input":"xwayland-only","os":"linux","version":"1"};)"),
            std::string::npos);
}

TEST(BridgeScript, TestBuildSetsTheOffsetLast) {
  std::string script = bridgeScript({Binding::Native, "linux", "/d", 86400000});
  EXPECT_EQ(script.find("webkit.messageHandlers"), std::string::npos);
  const std::string tail = "\nwindow.CMHost.testOffset = 86400000;";
  ASSERT_GE(script.size(), tail.size());
  EXPECT_EQ(script.substr(script.size() - tail.size()), tail);
}

// The page reads CMHost.covered when it hears 'cm-covered'; a page without the
// bridge object must not throw.
TEST(BridgeScript, CoveredScriptSetsTheFlagThenSendsTheEvent) {
  EXPECT_EQ(coveredScript(true),
            "window.CMHost && (CMHost.covered = true, document.dispatchEvent(new Event('cm-covered')));");
  EXPECT_EQ(coveredScript(false),
            "window.CMHost && (CMHost.covered = false, document.dispatchEvent(new Event('cm-covered')));");
}

TEST(BridgeScript, WakeScriptSendsTheDocumentTheWakeEvent) {
  EXPECT_EQ(wakeScript(), "document.dispatchEvent(new Event('cm-wake'));");
}

}  // namespace
}  // namespace cm
