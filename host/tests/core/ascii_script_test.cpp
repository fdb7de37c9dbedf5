#include "ascii_script.h"

#include <gtest/gtest.h>

#include <string>

namespace cm {
namespace {

TEST(AsciiScript, EscapesEveryOtherCharacterAndKeepsTheRest) {
  struct Row {
    std::string in;
    std::string out;
  };
  const Row rows[] = {
      {"const a = 1; // plain\n", "const a = 1; // plain\n"},
      {"'\xe2\x86\x92 ' + x", "'\\u2192 ' + x"},                      // →
      {"'Burg gr\xc3\xbcnden'", "'Burg gr\\u00fcnden'"},              // ü
      {"`\xe2\x9c\x93 ${n}`", "`\\u2713 ${n}`"},                      // ✓ in a template
      {"/[\xe2\x80\x93\xe2\x80\x94]/", "/[\\u2013\\u2014]/"},         // – — in a class
      {"'\xf0\x9f\x98\x80'", "'\\ud83d\\ude00'"},                     // 😀 as a surrogate pair
      {"'a\\\xe2\x86\x92'", "'a\\u2192'"},                       // \→ stood for → itself
      {"'a\\\\\xe2\x86\x92'", "'a\\\\\\u2192'"},           // \\ is a backslash, then →
      {"a\xff" "b", "a\xff" "b"},                                     // not UTF-8: left alone
      {"\xe2\x86", "\xe2\x86"},                                       // cut short
      {"\xc0\xaf", "\xc0\xaf"},                                       // overlong
      {"\xed\xa0\x80", "\xed\xa0\x80"},                               // a lone surrogate
  };
  for (const Row& row : rows) EXPECT_EQ(asciiScript(row.in), row.out) << row.in;
}

}  // namespace
}  // namespace cm
