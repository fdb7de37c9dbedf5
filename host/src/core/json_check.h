#pragma once
// A fast syntax check for JSON text, without building anything.
#include <cstddef>
#include <string_view>
#include <vector>

namespace cm {

// True when the text is exactly one JSON value with optional white space
// around it, strings hold valid UTF-8, and nesting is of any depth. A \u
// escape of half a surrogate pair is accepted, as JavaScript writes one for
// a lone surrogate.
bool isWellFormedJson(std::string_view text);

// A number token of a JSON text: its offset and length.
struct JsonSpan {
  std::size_t at = 0;
  std::size_t length = 0;
  bool operator==(const JsonSpan&) const = default;
};

// What one pass over a JSON text finds beyond its syntax.
struct JsonScan {
  bool wellFormed = false;
  std::size_t depth = 0;  // deepest nesting of arrays and objects
  // Numbers beyond the range of a double, which a page reads as Infinity
  // and writes back as null.
  std::vector<JsonSpan> hugeNumbers;
};

JsonScan scanJson(std::string_view text);

// True when the bytes are UTF-8 without overlong forms, surrogates or code
// points above U+10FFFF: text that a page can be handed unchanged.
bool isValidUtf8(std::string_view bytes);

}  // namespace cm
