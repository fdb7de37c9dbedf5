#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "../core/temp_dir.h"

namespace cm {
namespace {

using namespace std::chrono_literals;

struct SingleInstance : ::testing::Test {
  test::TempDir dir;
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1); }
  InstanceClaim claim(std::chrono::milliseconds patience = 5s) {
    return claimInstance("Clackmoor-UnitTest", (dir.path() / "fallback").string(), patience);
  }
};

TEST_F(SingleInstance, ALaterStartHandsOverOnceTheInstanceHasShownItself) {
  InstanceClaim first = claim();
  ASSERT_EQ(first.claim, Claim::Only) << first.error;
  std::atomic<int> shows{0};
  first.lock->listen([&](ShowAnswer answer) {
    ++shows;
    answer(true);
  });
  InstanceClaim second = claim();
  EXPECT_EQ(second.claim, Claim::HandedOver) << second.error;
  EXPECT_EQ(shows, 1);
}

TEST_F(SingleInstance, AStartWhileTheInstanceEndsBecomesTheInstance) {
  InstanceClaim first = claim();
  ASSERT_EQ(first.claim, Claim::Only) << first.error;
  // Ending: requests already on their way are refused, then no more are taken.
  first.lock->listen([](ShowAnswer answer) { answer(false); });
  auto second = std::async(std::launch::async, [this] { return claim(); });
  std::this_thread::sleep_for(200ms);
  first.lock->stopAnswering();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(second.wait_for(0ms), std::future_status::timeout) << "it waits while the ending instance lives";
  first.lock.reset();
  ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
  InstanceClaim taken = second.get();
  EXPECT_EQ(taken.claim, Claim::Only) << taken.error;

  // And it answers later starts in turn.
  taken.lock->listen([](ShowAnswer answer) { answer(true); });
  EXPECT_EQ(claim().claim, Claim::HandedOver);
}

TEST_F(SingleInstance, AnInstanceThatNeitherAnswersNorEndsFailsTheLaterStart) {
  InstanceClaim first = claim();
  ASSERT_EQ(first.claim, Claim::Only) << first.error;
  first.lock->listen([](ShowAnswer) {});  // dropped unanswered
  InstanceClaim second = claim(600ms);
  EXPECT_EQ(second.claim, Claim::Failed);
  EXPECT_NE(second.error.find("neither answers"), std::string::npos) << second.error;
}

}  // namespace
}  // namespace cm
