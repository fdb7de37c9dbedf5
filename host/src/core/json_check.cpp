#include "core/json_check.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace cm {

namespace {

// The length of the UTF-8 sequence whose lead byte (>= 0x80) is at i, or 0
// when it is not a valid sequence.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
  unsigned char lead = static_cast<unsigned char>(s[i]);
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else return 0;
  if (lead == 0xE0) low = 0xA0;   // no overlong forms
  if (lead == 0xED) high = 0x9F;  // no surrogates
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  if (s.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char c = static_cast<unsigned char>(s[i + k]);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

class Checker {
 public:
  explicit Checker(std::string_view text, JsonScan* scan = nullptr) : s_(text), scan_(scan) {}

  bool run() {
    for (;;) {
      if (!value()) return false;
      if (!afterValue()) return false;
      if (stack_.empty()) {
        skipSpace();
        return i_ == s_.size();
      }
    }
  }

 private:
  bool more() const { return i_ < s_.size(); }
  unsigned char peek() const { return static_cast<unsigned char>(s_[i_]); }

  void skipSpace() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++i_;
  }

  bool take(char c) {
    skipSpace();
    if (!more() || s_[i_] != c) return false;
    ++i_;
    return true;
  }

  // One value; an opened container leaves its first element (or its end) to
  // the main loop, so nesting depth costs no stack.
  bool value() {
    skipSpace();
    if (!more()) return false;
    switch (s_[i_]) {
      case '{':
        ++i_;
        reach(stack_.size() + 1);
        skipSpace();
        if (more() && s_[i_] == '}') {
          ++i_;
          return true;
        }
        stack_.push_back('{');
        return key() && value();
      case '[':
        ++i_;
        reach(stack_.size() + 1);
        skipSpace();
        if (more() && s_[i_] == ']') {
          ++i_;
          return true;
        }
        stack_.push_back('[');
        return value();
      case '"': return string();
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }

  // Closes finished containers; on a comma, reads the next key if in an object.
  bool afterValue() {
    while (!stack_.empty()) {
      skipSpace();
      if (!more()) return false;
      char c = s_[i_++];
      char open = stack_.back();
      if (c == ',') return open == '[' || key();
      if ((open == '{' && c == '}') || (open == '[' && c == ']')) {
        stack_.pop_back();
        continue;
      }
      return false;
    }
    return true;
  }

  void reach(std::size_t depth) {
    if (scan_ && depth > scan_->depth) scan_->depth = depth;
  }

  bool key() {
    skipSpace();
    return more() && s_[i_] == '"' && string() && take(':');
  }

  bool word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  bool digits() {
    std::size_t start = i_;
    while (more() && peek() >= '0' && peek() <= '9') ++i_;
    return i_ > start;
  }

  bool number() {
    std::size_t start = i_;
    if (!numberToken()) return false;
    if (scan_ && beyondDouble(s_.substr(start, i_ - start))) scan_->hugeNumbers.push_back({start, i_ - start});
    return true;
  }

  // Only a number with an exponent or more than 308 digits can overflow.
  static bool beyondDouble(std::string_view token) {
    if (token.size() <= 308 && token.find_first_of("eE") == std::string_view::npos) return false;
    std::string copy(token);
    errno = 0;
    double value = std::strtod(copy.c_str(), nullptr);
    return errno == ERANGE && (value == HUGE_VAL || value == -HUGE_VAL);
  }

  bool numberToken() {
    if (more() && s_[i_] == '-') ++i_;
    if (!more()) return false;
    if (s_[i_] == '0') {
      ++i_;
    } else if (!digits()) {
      return false;
    }
    if (more() && s_[i_] == '.') {
      ++i_;
      if (!digits()) return false;
    }
    if (more() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (more() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) return false;
    }
    return true;
  }

  static bool hex(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  bool escape() {
    if (!more()) return false;
    switch (s_[i_++]) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': return true;
      case 'u':
        for (int k = 0; k < 4; ++k, ++i_)
          if (!more() || !hex(peek())) return false;
        return true;
      default: return false;
    }
  }

  // One UTF-8 sequence that starts with the lead byte at i_ (>= 0x80).
  bool utf8() {
    std::size_t length = utf8SequenceLength(s_, i_);
    i_ += length;
    return length > 0;
  }

  bool string() {
    ++i_;  // the opening quote
    for (;;) {
      if (!more()) return false;
      unsigned char c = peek();
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        ++i_;
        if (!escape()) return false;
      } else if (c >= 0x80) {
        if (!utf8()) return false;
      } else {
        ++i_;
      }
    }
  }

  std::string_view s_;
  JsonScan* scan_;
  std::size_t i_ = 0;
  std::vector<char> stack_;
};

}  // namespace

bool isWellFormedJson(std::string_view text) { return Checker(text).run(); }

JsonScan scanJson(std::string_view text) {
  JsonScan scan;
  scan.wellFormed = Checker(text, &scan).run();
  return scan;
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace cm
