#include <gtest/gtest.h>

#include "names.h"

namespace board {
namespace {

TEST(Names, Cleaned) {
  struct Case {
    std::string in;
    const char* out;
  } cases[] = {
      {"Ann", "Ann"},
      {"  Ann  ", "Ann"},
      {"Ann   of  Moor", "Ann of Moor"},
      {"Ann\u00a0\u3000Moor", "Ann Moor"},  // other spaces become one plain space
      {"abcdefghijklmnop", "abcdefghijklmnop"},
      {"ÄÖÜäöüßÄÖÜäöüßÄ", "ÄÖÜäöüßÄÖÜäöüßÄ"},  // counted in characters, not bytes
      {"城堡之王", "城堡之王"},
      {"<b>x</b>", "<b>x</b>"},  // markup is data; pages escape it
  };
  for (const auto& c : cases) {
    auto got = cleanName(c.in);
    ASSERT_TRUE(got) << c.in;
    EXPECT_EQ(*got, c.out);
  }
}

TEST(Names, Refused) {
  const std::string cases[] = {
      "",
      "ab",
      "   ab   ",
      "abcdefghijklmnopq",
      "Ann\nMoor",
      "Ann\tMoor",
      std::string("Ann\0Moor", 8),
      "Ann\u202eroM",        // right-to-left override
      "Ann\u2066Moor",       // isolate
      "A\u200bnn",           // zero-width space
      "Ann\u00adMoor",       // soft hyphen
      "Ann\u2028Moor",       // line separator
      "Ann\U000E0041Moor",   // tag character
      "Ann\x85Moor",         // broken UTF-8
      "Ann\xc0\xafMoor",     // overlong slash
      "Ann\xed\xa0\x80Moor", // surrogate
      "Ann\xf4\x90\x80\x80",  // past U+10FFFF
      "Ann\xe2\x82",          // cut short
  };
  for (const auto& c : cases) EXPECT_FALSE(cleanName(c)) << c;
}

}  // namespace
}  // namespace board
