#pragma once
// Page scripts made ASCII for embedding: every other character becomes a
// \u escape (a surrogate pair of them above U+FFFF). The script engine keeps
// an ASCII script as the bytes it arrived in and reads it with its one-byte
// lexer; one "→" in a comment used to make it decode a two-byte copy of the
// whole file. An escape means the same character in strings, templates and
// regular expressions, and nothing in comments; only String.raw would see it,
// and the page does not use that.
#include <cstdio>
#include <string>

namespace cm {

inline void appendEscape(std::string& out, unsigned unit) {
  char text[7];
  std::snprintf(text, sizeof text, "\\u%04x", unit);
  out += text;
}

// The length of the UTF-8 sequence at i and its code point, or 0 when the
// bytes there are not one well-formed sequence.
inline std::size_t utf8At(const std::string& s, std::size_t i, unsigned& point) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned lead = byte(i);
  std::size_t n = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 && lead < 0xe0 ? 2 : 0;
  if (lead >= 0xf5 || n == 0 || i + n > s.size()) return 0;
  point = lead & (0x7f >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    point = (point << 6) | (byte(i + k) & 0x3f);
  }
  bool shortest = n == 2 || (n == 3 && point >= 0x800) || (n == 4 && point >= 0x10000);
  if (!shortest || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return 0;
  return n;
}

// The script with every non-ASCII character escaped; bytes that are not
// well-formed UTF-8 stay as they are.
inline std::string asciiScript(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned point = 0;
    std::size_t n = static_cast<unsigned char>(utf8[i]) < 0x80 ? 0 : utf8At(utf8, i, point);
    if (n == 0) {
      out += utf8[i++];
      continue;
    }
    // After an escaping backslash the character stood for itself; its own
    // escape takes that backslash's place.
    std::size_t slashes = 0;
    while (slashes < out.size() && out[out.size() - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 1) out.pop_back();
    if (point >= 0x10000) {
      appendEscape(out, 0xd800 + ((point - 0x10000) >> 10));
      appendEscape(out, 0xdc00 + ((point - 0x10000) & 0x3ff));
    } else {
      appendEscape(out, point);
    }
    i += n;
  }
  return out;
}

}  // namespace cm
