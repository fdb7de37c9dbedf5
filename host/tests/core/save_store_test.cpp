#include "core/save_store.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <unistd.h>
#include <mutex>
#include <utility>
#include <vector>
#include <string>

#include "temp_dir.h"

namespace cm {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

// A JSON string literal of exactly n bytes.
std::string jsonOfSize(std::size_t n) { return "\"" + std::string(n - 2, 'a') + "\""; }

// An envelope with depth levels of arrays between before and after.
std::string nested(std::size_t depth, const std::string& before = "", const std::string& after = "") {
  return before + std::string(depth, '[') + std::string(depth, ']') + after;
}

// Sets the file's modification time to the given number of seconds ago.
void ageFile(const fs::path& path, long seconds) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  timespec times[2] = {now, now};
  times[1].tv_sec -= seconds;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct SaveStoreTest : ::testing::Test {
  TempDir dir;
  Log log;
  SaveStore store{dir.path(), log};

  void SetUp() override { ASSERT_TRUE(log.open(dir.path() / "clackmoor.log")); }
  fs::path file(const char* name) const { return dir.path() / name; }
  void saveNow(const std::string& text) {
    ASSERT_TRUE(store.save(text).ok());
    store.waitIdle();
  }
};

TEST(ValidateSave, AcceptsAnyWellFormedJsonValueUpToTheLimit) {
  struct Row {
    std::string text;
    bool ok;
  };
  const Row rows[] = {
      {R"({"state":{},"log":[],"extra":{}})", true},
      {"null", true},
      {"42", true},
      {"  [1, 2]\n", true},
      {jsonOfSize(kMaxSaveBytes), true},
      {jsonOfSize(kMaxSaveBytes + 1), false},
      {"{", false},
      {"", false},
      {"{} {}", false},
      {"{'a':1}", false},
  };
  for (const Row& row : rows) {
    Status status = validateSave(row.text);
    EXPECT_EQ(status.ok(), row.ok) << row.text.substr(0, 40);
    if (!status.ok()) EXPECT_EQ(status.error().message, "invalid save");
  }
}

TEST_F(SaveStoreTest, ExactlyFourMebibytesIsWrittenOneByteMoreIsRejected) {
  std::string largest = jsonOfSize(kMaxSaveBytes);
  saveNow(largest);
  EXPECT_EQ(readFile(file("save.json")), largest);

  Status rejected = store.save(jsonOfSize(kMaxSaveBytes + 1));
  ASSERT_FALSE(rejected.ok());
  EXPECT_EQ(rejected.error().message, "invalid save");
  store.waitIdle();
  EXPECT_EQ(readFile(file("save.json")), largest);
}

TEST_F(SaveStoreTest, LoadTellsNoSaveFromAnUnreadableSave) {
  Result<std::string> missing = store.load();
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing.value(), "");

  saveNow(R"({"a":1})");
  Result<std::string> loaded = store.load();
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value(), R"({"a":1})");

  fs::remove(file("save.json"));
  fs::create_directory(file("save.json"));  // exists, cannot be read (even as root)
  Result<std::string> unreadable = store.load();
  ASSERT_FALSE(unreadable.ok());
  EXPECT_NE(unreadable.error().message.find("save.json"), std::string::npos);
}

TEST_F(SaveStoreTest, SetAsideKeepsTheOldSaveUnderANewNameEveryTime) {
  EXPECT_EQ(store.setAside("20261215-090000").value(), "") << "nothing to keep";
  writeFile(file("save.json"), "not json at all");
  EXPECT_EQ(store.setAside("20261215-090000").value(), "save.rejected-20261215-090000.json");
  EXPECT_FALSE(fs::exists(file("save.json")));
  EXPECT_EQ(readFile(file("save.rejected-20261215-090000.json")), "not json at all");

  writeFile(file("save.json"), "second");
  EXPECT_EQ(store.setAside("20261215-090000").value(), "save.rejected-20261215-090000-2.json");
  EXPECT_EQ(readFile(file("save.rejected-20261215-090000.json")), "not json at all");
  EXPECT_EQ(readFile(file("save.rejected-20261215-090000-2.json")), "second");

  saveNow("{\"fresh\":1}");
  EXPECT_EQ(readFile(file("save.json")), "{\"fresh\":1}");
  EXPECT_EQ(readFile(file("save.rejected-20261215-090000.json")), "not json at all");
}

TEST_F(SaveStoreTest, BackupFollowsTheDailyRules) {
  saveNow("1");
  EXPECT_FALSE(fs::exists(file("save.json.bak"))) << "the first save has nothing to back up";

  saveNow("2");
  EXPECT_EQ(readFile(file("save.json.bak")), "1");

  saveNow("3");
  EXPECT_EQ(readFile(file("save.json.bak")), "1") << "a fresh backup stays";

  ageFile(file("save.json.bak"), 86400 - 60);
  saveNow("4");
  EXPECT_EQ(readFile(file("save.json.bak")), "1") << "23 hours 59 minutes is not old enough";

  ageFile(file("save.json.bak"), 86400 + 1);
  saveNow("5");
  EXPECT_EQ(readFile(file("save.json.bak")), "4") << "older than a day: refreshed from save.json";
  EXPECT_EQ(readFile(file("save.json")), "5");
  EXPECT_FALSE(fs::exists(file("save.json.tmp")));
}

TEST_F(SaveStoreTest, NewestSaveWinsWhenWritesOverlap) {
  // Big texts keep each write busy, so later tasks queue on the write lock and
  // may get it in any order.
  std::string filler(200 * 1024, 'x');
  for (int round = 0; round < 5; ++round) {
    std::string last;
    for (int i = 0; i < 20; ++i) {
      last = "[" + std::to_string(round * 100 + i) + ",\"" + filler + "\"]";
      ASSERT_TRUE(store.save(last).ok());
    }
    store.waitIdle();
    ASSERT_EQ(readFile(file("save.json")), last) << "round " << round;
  }
}

TEST_F(SaveStoreTest, AFailedWriteLeavesTheSaveAndLogsIt) {
  saveNow(R"({"kept":true})");
  fs::create_directory(file("save.json.tmp"));  // the temporary file cannot be opened
  saveNow(R"({"kept":false})");
  EXPECT_EQ(readFile(file("save.json")), R"({"kept":true})");
  EXPECT_NE(readFile(file("clackmoor.log")).find(" save: open "), std::string::npos);
}

TEST_F(SaveStoreTest, ASaveThatCannotBeHandedToThePageIsKeptByteForByte) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  std::string random;
  for (int i = 0; i < 4096; ++i) random.push_back(static_cast<char>((i * 2654435761u) >> 13));
  const Row rows[] = {
      {"one invalid byte", "{\"state\":{\"name\":\"Gr\xfc\xdf\"}}", "not UTF-8"},
      {"a lone surrogate", "{\"a\":\"\xed\xa0\x80\"}", "not UTF-8"},
      {"random bytes", random, "not UTF-8"},
      {"valid JSON over the limit", jsonOfSize(kMaxSaveBytes + 1), "larger than 4194304 bytes"},
      {"200,000 levels inside extra", nested(200000, R"({"state":{"v":2},"log":[],"extra":)", "}"),
       "nested deeper than 1000 levels"},
  };
  for (const Row& row : rows) {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.path().filename() != "clackmoor.log") fs::remove(entry.path());
    writeFile(file("save.json"), row.bytes);
    Result<std::string> loaded = store.load();
    ASSERT_FALSE(loaded.ok()) << row.name;
    EXPECT_NE(loaded.error().message.find(row.reason), std::string::npos) << row.name << ": " << loaded.error().message;

    // Even when nobody sets it aside, the next save does not overwrite it.
    saveNow(R"({"fresh":true})");
    EXPECT_EQ(readFile(file("save.json")), R"({"fresh":true})") << row.name;
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename().string().rfind("save.rejected-", 0) != 0) continue;
      ++kept;
      EXPECT_EQ(readFile(entry.path()), row.bytes) << row.name;
    }
    EXPECT_EQ(kept, 1) << row.name;
  }
}

TEST_F(SaveStoreTest, ValidUtf8OfEveryLengthLoads) {
  std::string text = "{\"t\":\"a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8f\xb0\"}";  // a, é, €, castle
  writeFile(file("save.json"), text);
  Result<std::string> loaded = store.load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(loaded.value(), text);
}

TEST_F(SaveStoreTest, ThePageHearsOnceWhenSavingFailsAndOnceWhenItWorksAgain) {
  std::vector<std::pair<bool, std::string>> heard;
  std::mutex heardMu;
  store.onHealthChange([&](bool ok, const std::string& reason) {
    std::lock_guard lock(heardMu);
    heard.emplace_back(ok, reason);
  });
  saveNow("1");
  EXPECT_TRUE(heard.empty()) << "saving works from the start: nothing to tell";

  EXPECT_FALSE(store.save(jsonOfSize(kMaxSaveBytes + 1)).ok());
  EXPECT_FALSE(store.save("{").ok());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_FALSE(heard[0].first);
  EXPECT_NE(heard[0].second.find("larger than the limit"), std::string::npos) << heard[0].second;

  fs::create_directory(file("save.json.tmp"));  // the temporary file cannot be written
  saveNow("2");
  EXPECT_EQ(heard.size(), 1u) << "still failing, for another reason: told once";
  fs::remove(file("save.json.tmp"));
  saveNow("3");
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_TRUE(heard[1].first);
  saveNow("4");
  EXPECT_EQ(heard.size(), 2u);

  fs::create_directory(file("save.json.tmp"));
  saveNow("5");
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_FALSE(heard[2].first);
  EXPECT_NE(heard[2].second.find("save.json.tmp"), std::string::npos) << heard[2].second;

  std::string log = readFile(file("clackmoor.log"));
  EXPECT_NE(log.find("save: refused, the save is larger than the limit"), std::string::npos);
  EXPECT_NE(log.find("save: refused, the save is not well-formed JSON"), std::string::npos);
  EXPECT_EQ(readFile(file("save.json")), "4");
}

TEST_F(SaveStoreTest, AFailedBackupLeavesThePreviousBackupWhole) {
  saveNow("1");
  saveNow("2");
  ASSERT_EQ(readFile(file("save.json.bak")), "1");
  ageFile(file("save.json.bak"), 86400 + 60);
  fs::create_directory(file("save.json.bak.tmp"));  // the new backup cannot be written
  saveNow("3");
  EXPECT_EQ(readFile(file("save.json.bak")), "1");
  EXPECT_EQ(readFile(file("save.json")), "3");
  EXPECT_NE(readFile(file("clackmoor.log")).find("save: backup: open "), std::string::npos);
}

TEST_F(SaveStoreTest, SavesAndBackupsAreForTheUserOnly) {
  writeFile(file("save.json"), "0");
  writeFile(file("save.json.tmp"), "left by an older version");
  fs::permissions(file("save.json"), fs::perms(0644));
  fs::permissions(file("save.json.tmp"), fs::perms(0644));
  saveNow("1");
  EXPECT_EQ(fs::status(file("save.json")).permissions(), fs::perms(0600));
  EXPECT_EQ(fs::status(file("save.json.bak")).permissions(), fs::perms(0600));
  EXPECT_EQ(readFile(file("save.json.bak")), "0");
}

TEST_F(SaveStoreTest, SaveReturnsBeforeWriting) {
  // A save to a folder that does not exist fails only in its task, so the call succeeds.
  SaveStore missing(dir.path() / "missing", log);
  EXPECT_TRUE(missing.save("{}").ok());
  missing.waitIdle();
  EXPECT_NE(readFile(file("clackmoor.log")).find("save: open "), std::string::npos);
}

}  // namespace
}  // namespace cm

namespace cm {
namespace {

TEST_F(SaveStoreTest, AFifoInPlaceOfTheSaveIsRefusedAtOnceAndSetAside) {
  ASSERT_EQ(::mkfifo(file("save.json").c_str(), 0600), 0);
  auto loading = std::async(std::launch::async, [this] { return store.load(); });
  if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Unblocks the stuck open so the test can end.
    int writer = ::open(file("save.json").c_str(), O_WRONLY);
    ::close(writer);
    FAIL() << "load() blocked on a FIFO";
  }
  Result<std::string> loaded = loading.get();
  ASSERT_FALSE(loaded.ok());
  EXPECT_NE(loaded.error().message.find("save.json is not a regular file"), std::string::npos) << loaded.error().message;
  // The next save moves the FIFO aside instead of reading it for a backup.
  auto saving = std::async(std::launch::async, [this] { saveNow(R"({"fresh":true})"); });
  ASSERT_EQ(saving.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the save blocked on the FIFO";
  EXPECT_EQ(readFile(file("save.json")), R"({"fresh":true})");
  int fifos = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) fifos += entry.is_fifo() ? 1 : 0;
  EXPECT_EQ(fifos, 1) << "the FIFO is kept under its new name";
}

TEST_F(SaveStoreTest, ABomIsDroppedAndNumbersBeyondADoubleReadAsZero) {
  struct Row {
    const char* name;
    std::string stored;
    std::string loaded;
    const char* logged;  // "" when nothing is mended
  };
  const Row rows[] = {
      {"byte-order mark", "\xEF\xBB\xBF{\"state\":{\"gold\":5}}", "{\"state\":{\"gold\":5}}", "byte-order mark"},
      {"1e400 gold", R"({"gold":1e400,"b":[-2E+999, 3]})", R"({"gold":0,"b":[0, 3]})", "2 number(s) in save.json out of range (first 1e400)"},
      {"309 digits", "[" + std::string(309, '9') + "]", "[0]", "1 number(s)"},
      {"the largest double stays", "[1.7976931348623157e308, 1e-400, 308e-2]", "[1.7976931348623157e308, 1e-400, 308e-2]", ""},
      {"a string that looks like a number stays", R"({"s":"1e400"})", R"({"s":"1e400"})", ""},
  };
  for (const Row& row : rows) {
    writeFile(file("save.json"), row.stored);
    Result<std::string> loaded = store.load();
    ASSERT_TRUE(loaded.ok()) << row.name << ": " << loaded.error().message;
    EXPECT_EQ(loaded.value(), row.loaded) << row.name;
    if (*row.logged) EXPECT_NE(readFile(file("clackmoor.log")).find(row.logged), std::string::npos) << row.name;
  }
}

TEST_F(SaveStoreTest, ASaveNestedBeyondTheLimitIsRefusedAndTheOldOneStays) {
  saveNow(nested(kMaxSaveDepth));
  EXPECT_EQ(readFile(file("save.json")), nested(kMaxSaveDepth));
  EXPECT_TRUE(store.load().ok());
  EXPECT_EQ(store.save(nested(kMaxSaveDepth + 1)).error().message, "invalid save");
  store.waitIdle();
  EXPECT_EQ(readFile(file("save.json")), nested(kMaxSaveDepth));
  EXPECT_NE(readFile(file("clackmoor.log")).find("nested deeper than 1000 levels"), std::string::npos);
}

TEST_F(SaveStoreTest, ASaveThatIsALinkIsWrittenThroughToItsTarget) {
  TempDir elsewhere;
  fs::path target = elsewhere.path() / "real.json";
  writeFile(target, R"({"old":1})");
  fs::create_symlink(target, file("save.json"));
  EXPECT_EQ(store.load().value(), R"({"old":1})");
  saveNow(R"({"new":1})");
  saveNow(R"({"new":2})");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file("save.json"))));
  EXPECT_EQ(readFile(target), R"({"new":2})");
  EXPECT_EQ(readFile(file("save.json.bak")), R"({"old":1})") << "the backup stays in the data folder";
  EXPECT_FALSE(fs::exists(elsewhere.path() / "real.json.tmp"));

  // A link to nowhere becomes the save itself, and the log says so.
  fs::remove(target);
  saveNow(R"({"new":3})");
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file("save.json"))));
  EXPECT_EQ(readFile(file("save.json")), R"({"new":3})");
  EXPECT_NE(readFile(file("clackmoor.log")).find("symbolic link to nowhere"), std::string::npos);
}

}  // namespace
}  // namespace cm
