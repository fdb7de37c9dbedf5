#pragma once
// A fast syntax check for JSON text, without building anything.
#include <string_view>

namespace cm {

// True when the text is exactly one JSON value with optional white space
// around it, strings hold valid UTF-8, and nesting is of any depth. A \u
// escape of half a surrogate pair is accepted, as JavaScript writes one for
// a lone surrogate.
bool isWellFormedJson(std::string_view text);

// True when the bytes are UTF-8 without overlong forms, surrogates or code
// points above U+10FFFF: text that a page can be handed unchanged.
bool isValidUtf8(std::string_view bytes);

}  // namespace cm
