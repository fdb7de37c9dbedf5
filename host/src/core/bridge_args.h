#pragma once
// Decoding the JSON array of a bound call's arguments into the host
// function's parameter types.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace cm {

enum class ArgType { Integer, Text };

struct BridgeArg {
  std::int64_t integer = 0;
  std::string text;
};

// Exactly the expected number of arguments, each of its type; otherwise an
// error text that names the function.
Result<std::vector<BridgeArg>> decodeArgs(std::string_view function, std::string_view argsJson,
                                          std::span<const ArgType> expected);

}  // namespace cm
