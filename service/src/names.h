#pragma once
// Player names as the board shows them.
#include <optional>
#include <string>
#include <string_view>

namespace board {

// The name trimmed, with runs of spaces made one space; nothing when the text
// is not UTF-8, holds a control, format or bidirectional character, or is not
// 3 to 16 characters long once cleaned.
std::optional<std::string> cleanName(std::string_view text);

}  // namespace board
