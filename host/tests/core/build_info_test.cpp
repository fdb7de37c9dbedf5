#include "core/build_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace cm {
namespace {

class BerlinTime : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    saved_ = old ? old : "";
    hadTz_ = old != nullptr;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", saved_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool hadTz_ = false;
};

std::chrono::system_clock::time_point utc(std::time_t seconds) {
  return std::chrono::system_clock::from_time_t(seconds);
}

TEST_F(BerlinTime, TestOffsetReadsLocalTime) {
  // 2026-12-24T09:00 in Berlin (UTC+1) is 08:00 UTC = 1798099200.
  auto offset = testOffsetMs("2026-12-24T09:00", utc(1798099200 - 3600));
  ASSERT_TRUE(offset.ok()) << offset.error().message;
  EXPECT_EQ(offset.value(), 3600 * 1000);
  // Summer time: 2026-07-01T12:00 is 10:00 UTC = 1782900000.
  auto summer = testOffsetMs("2026-07-01T12:00", utc(1782900000));
  ASSERT_TRUE(summer.ok());
  EXPECT_EQ(summer.value(), 0);
}

TEST(TestOffset, RejectsTextsItCannotRead) {
  for (const char* text : {"", "2026-12-24", "2026-12-24 09:00", "2026-13-01T09:00", "2026-12-24T25:00",
                           "2026-12-24T09:00:00", "tomorrow", "2026-02-30T09:00"}) {
    auto offset = testOffsetMs(text, std::chrono::system_clock::now());
    EXPECT_FALSE(offset.ok()) << text;
  }
}

TEST(BuildInfo, TitleAndSuffixFollowTheBuildKind) {
  EXPECT_FALSE(version().empty());
  if (buildKind() == BuildKind::Normal) {
    EXPECT_EQ(title(), "Clackmoor");
    EXPECT_EQ(buildSuffixed("Clackmoor"), "Clackmoor");
  } else {
    EXPECT_EQ(title(), "Clackmoor · test " + std::string(testDate().substr(0, 10)));
    EXPECT_EQ(buildSuffixed("Clackmoor"), "Clackmoor-Test");
  }
}

}  // namespace
}  // namespace cm
