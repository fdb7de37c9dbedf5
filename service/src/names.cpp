#include "names.h"

#include <cstdint>
#include <vector>

namespace board {

namespace {

// Decodes strict UTF-8 (no overlongs, surrogates or values past U+10FFFF).
std::optional<std::vector<char32_t>> decode(std::string_view text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= text.size()) return std::nullopt;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto cont = static_cast<unsigned char>(text[i + k]);
      if ((cont & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (cont & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isSpace(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Controls, format characters (zero-width, joiners, bidirectional embeddings,
// overrides and isolates, tags), line and paragraph separators and
// noncharacters: none of them belongs in a name on a shared board.
bool isForbidden(char32_t c) {
  struct Range { char32_t from, to; };
  static constexpr Range kRanges[] = {
      {0x00, 0x1F},       {0x7F, 0x9F},       {0xAD, 0xAD},       {0x600, 0x605},   {0x61C, 0x61C},
      {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x180E, 0x180E},   {0x200B, 0x200F}, {0x2028, 0x202E},
      {0x2060, 0x206F},   {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD},
      {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE007F},
  };
  if ((c & 0xFFFE) == 0xFFFE) return true;
  for (const Range& r : kRanges) {
    if (c >= r.from && c <= r.to) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> cleanName(std::string_view text) {
  auto chars = decode(text);
  if (!chars) return std::nullopt;
  std::vector<char32_t> kept;
  for (char32_t c : *chars) {
    if (isForbidden(c)) return std::nullopt;
    if (isSpace(c)) {
      if (!kept.empty() && kept.back() != U' ') kept.push_back(U' ');
      continue;
    }
    kept.push_back(c);
  }
  if (!kept.empty() && kept.back() == U' ') kept.pop_back();
  if (kept.size() < 3 || kept.size() > 16) return std::nullopt;
  std::string out;
  for (char32_t c : kept) encode(c, out);
  return out;
}

}  // namespace board
