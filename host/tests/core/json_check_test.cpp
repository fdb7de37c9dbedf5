#include "core/json_check.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace cm {
namespace {

TEST(JsonCheck, AcceptsOneValueAndNothingElse) {
  struct Row {
    std::string text;
    bool ok;
  };
  const Row rows[] = {
      {"null", true}, {"true", true}, {"false", true}, {"0", true}, {"-0", true}, {"-12.5e+3", true},
      {"1E9", true}, {"\"\"", true}, {" \t\r\n{} \n", true}, {"[]", true}, {"[1,[2,{\"a\":[]}],\"x\"]", true},
      {R"({"a":1,"b":{"c":[true,false,null]}})", true},
      {R"("\" \\ \/ \b \f \n \r \t \u00e9 \uD83D\uDE00")", true},
      {R"("\ud800 alone")", true},
      {"\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"", true},
      {"", false}, {" ", false}, {"{", false}, {"}", false}, {"[1,]", false}, {"[,1]", false},
      {"{\"a\":1,}", false}, {"{\"a\" 1}", false}, {"{1:2}", false}, {"{\"a\"}", false}, {"[1 2]", false},
      {"{} {}", false}, {"01", false}, {"1.", false}, {".5", false}, {"-", false}, {"1e", false}, {"+1", false},
      {"tru", false}, {"nul", false}, {"True", false}, {"NaN", false}, {"'a'", false},
      {"\"open", false}, {"\"tab\there\"", false}, {"\"\\x\"", false}, {"\"\\u12G4\"", false},
      {"\"\\u12\"", false}, {std::string("\"nul\0\"", 6), false}, {std::string("1\0", 2), false},
      {"\"\xc3\"", false}, {"\"\xc0\xaf\"", false}, {"\"\xed\xa0\x80\"", false}, {"\"\xf4\x90\x80\x80\"", false},
      {"\"\xff\"", false}, {"[1]]", false}, {"[[1]", false}, {"{\"a\":[}", false},
  };
  for (const Row& row : rows) EXPECT_EQ(isWellFormedJson(row.text), row.ok) << row.text;
}

TEST(JsonCheck, DeepNestingNeedsNoStack) {
  std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  EXPECT_TRUE(isWellFormedJson(deep));
  EXPECT_FALSE(isWellFormedJson(deep + "]"));
  EXPECT_FALSE(isWellFormedJson(deep.substr(1)));
}

TEST(JsonCheck, AgreesWithAFullParserOnOrdinaryTexts) {
  const char* texts[] = {R"({"state":{"v":2,"gold":12.5,"name":"Åsa"},"log":[],"extra":{"prefs":{"paused":false}}})",
                         "[1,2,3", "{\"a\":}", "[\"x\",{\"y\":[1e5,-0.25]}]", "[true,false,null,\"\\u0041\"]"};
  for (const char* text : texts) EXPECT_EQ(isWellFormedJson(text), nlohmann::json::accept(text)) << text;
}

}  // namespace
}  // namespace cm
