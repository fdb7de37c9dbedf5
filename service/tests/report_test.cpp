#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "iso_week.h"
#include "report.h"

namespace board {
namespace {

using nlohmann::json;

constexpr std::int64_t kNow = 1'800'000'000'000;

json good() {
  return json{{"key", "0123456789abcdef0123456789abcdef"},
              {"name", " Ann  Moor "},
              {"tier", 3},
              {"maxWave", 40},
              {"fame", 2},
              {"prestiges", 1},
              {"actions", 100'000},
              {"week", {{"id", isoWeekId(kNow)}, {"actions", 9000}, {"bosses", 3}}},
              {"relics", 5},
              {"ach", {"wave-1", "not-an-achievement", "boss-1", "wave-1"}},
              {"version", "2"},
              {"created", kNow - 30LL * 86'400'000}};
}

TEST(ParseReport, ReadsAGoodReport) {
  auto parsed = parseReport(good().dump(), kNow);
  ASSERT_TRUE(std::holds_alternative<Report>(parsed)) << std::get<Outcome>(parsed).error;
  const Report& r = std::get<Report>(parsed);
  EXPECT_EQ(r.name, "Ann Moor");
  EXPECT_EQ(r.tier, 3);
  EXPECT_EQ(r.weekBosses, 3);
  // Unknown ids dropped, repeats folded, sorted.
  EXPECT_EQ(r.ach, (std::vector<std::string>{"boss-1", "wave-1"}));
}

// Ids from the whole table count, also those after rows with non-ASCII texts.
TEST(ParseReport, KnowsEveryAchievementOfTheGame) {
  json body = good();
  body["ach"] = {"underdog", "keep-2", "frost-king", "legendary", "sauros", "b-red"};
  auto parsed = parseReport(body.dump(), kNow);
  ASSERT_TRUE(std::holds_alternative<Report>(parsed));
  EXPECT_EQ(std::get<Report>(parsed).ach,
            (std::vector<std::string>{"frost-king", "keep-2", "legendary", "sauros", "underdog"}));
}

TEST(ParseReport, RefusesWithAText) {
  struct Case {
    const char* what;
    json patch;  // JSON merge patch onto the good report
    int status;
  } cases[] = {
      {"key upper case", {{"key", "0123456789ABCDEF0123456789ABCDEF"}}, 400},
      {"key too short", {{"key", "0123456789abcdef0123456789abcde"}}, 400},
      {"key not hex", {{"key", "0123456789abcdef0123456789abcdeg"}}, 400},
      {"key a number", {{"key", 5}}, 400},
      {"name missing", {{"name", nullptr}}, 400},
      {"name too short", {{"name", "  ab "}}, 400},
      {"name with a bidi override", {{"name", "Ann\u202e"}}, 400},
      {"tier 8", {{"tier", 8}}, 400},
      {"tier negative", {{"tier", -1}}, 400},
      {"tier a fraction", {{"tier", 2.5}}, 400},
      {"tier as text", {{"tier", "2"}}, 400},
      {"relics 25", {{"relics", 25}}, 400},
      {"maxWave huge", {{"maxWave", 1e12}}, 400},
      {"fame negative", {{"fame", -3}}, 400},
      {"actions past 2^63", {{"actions", 18446744073709551615ULL}}, 400},
      {"created in the future", {{"created", kNow + 3LL * 86'400'000}}, 400},
      {"created before 2020", {{"created", 1000}}, 400},
      {"more actions than the game's age allows", {{"actions", 20LL * 30 * 86'400 + kActionsSlack + 1}}, 422},
      {"week missing", {{"week", nullptr}}, 400},
      {"week id malformed", {{"week", {{"id", "2026-W99"}}}}, 400},
      {"week bosses negative", {{"week", {{"bosses", -1}}}}, 400},
      {"week actions beyond a week", {{"week", {{"actions", 20LL * 7 * 86'400 + 1}}}}, 400},
      {"week actions beyond all actions", {{"week", {{"actions", 100'001}}}}, 422},
      {"ach not a list", {{"ach", "wave-1"}}, 400},
      {"ach holding a number", {{"ach", {1}}}, 400},
      {"version empty", {{"version", ""}}, 400},
      {"version a number", {{"version", 2}}, 400},
  };
  for (const auto& c : cases) {
    json body = good();
    body.merge_patch(c.patch);
    auto parsed = parseReport(body.dump(), kNow);
    ASSERT_TRUE(std::holds_alternative<Outcome>(parsed)) << c.what;
    const Outcome& out = std::get<Outcome>(parsed);
    EXPECT_EQ(out.status, c.status) << c.what;
    EXPECT_FALSE(out.error.empty()) << c.what;
    EXPECT_LE(out.error.size(), 100u) << c.what;
  }
  for (const char* body : {"", "[]", "null", "{", "\"text\"", "{\"key\":1e400}"}) {
    auto parsed = parseReport(body, kNow);
    ASSERT_TRUE(std::holds_alternative<Outcome>(parsed)) << body;
    EXPECT_EQ(std::get<Outcome>(parsed).status, 400) << body;
  }
}

TEST(ParseDelete, KeyOnly) {
  EXPECT_TRUE(std::holds_alternative<std::string>(parseDelete(R"({"key":"0123456789abcdef0123456789abcdef"})")));
  for (const char* body : {"", "{}", R"({"key":"ABC"})", R"({"key":null})", "[1]"}) {
    EXPECT_TRUE(std::holds_alternative<Outcome>(parseDelete(body))) << body;
  }
}

}  // namespace
}  // namespace board
