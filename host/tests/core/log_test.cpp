#include "core/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace cm {
namespace {

const std::regex kLine(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{6} .*)");

TEST(FormatLogLine, LocalDateAndTimeToTheMicrosecond) {
  setenv("TZ", "UTC", 1);
  tzset();
  auto when = std::chrono::system_clock::from_time_t(1798099200) + std::chrono::microseconds(7);
  EXPECT_EQ(formatLogLine(when, "start x"), "2026/12/24 08:00:00.000007 start x");
  unsetenv("TZ");
  tzset();
}

TEST(Log, OpenEmptiesTheFileAndLinesFromManyThreadsStayWhole) {
  test::TempDir dir;
  auto path = dir.path() / "clackmoor.log";
  test::writeFile(path, "old run\n");
  Log log;
  ASSERT_TRUE(log.open(path));
  log.startTiming();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 500; ++i) log.line("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (auto& thread : threads) thread.join();
  log.timing("server");

  std::istringstream lines(test::readFile(path));
  int count = 0;
  std::string last;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(std::regex_match(line, kLine)) << line;
    last = line;
  }
  EXPECT_EQ(count, 2001);
  EXPECT_TRUE(std::regex_match(last, std::regex(R"(.* server \+\d+ ms)"))) << last;
}

TEST(Log, FailsOverToStandardErrorWhenTheFileCannotBeOpened) {
  Log log;
  EXPECT_FALSE(log.open("/nonexistent-folder/clackmoor.log"));
  log.line("still logged");
}

}  // namespace
}  // namespace cm
