#include "core/bridge_args.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "core/json_check.h"

namespace cm {

namespace {

using nlohmann::json;

std::string plural(std::size_t n) { return std::to_string(n) + (n == 1 ? " argument" : " arguments"); }

Result<BridgeArg> decodeArg(const json& value, ArgType type) {
  BridgeArg arg;
  if (type == ArgType::Text) {
    if (!value.is_string()) return fail("must be a string");
    arg.text = value.get<std::string>();
    return arg;
  }
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return fail("is out of range");
    arg.integer = static_cast<std::int64_t>(n);
    return arg;
  }
  if (!value.is_number_integer()) return fail("must be an integer");
  arg.integer = value.get<std::int64_t>();
  return arg;
}

}  // namespace

Result<std::vector<BridgeArg>> decodeArgs(std::string_view function, std::string_view argsJson,
                                          std::span<const ArgType> expected) {
  std::string name(function);
  // The parser would stop at a NUL byte and ignore what follows.
  json args = isWellFormedJson(argsJson) ? json::parse(argsJson, nullptr, false) : json();
  if (args.is_discarded() || !args.is_array()) return fail(name + ": arguments are not a JSON array");
  if (args.size() != expected.size()) {
    return fail(name + ": expected " + plural(expected.size()) + ", got " + std::to_string(args.size()));
  }
  std::vector<BridgeArg> decoded;
  decoded.reserve(expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    Result<BridgeArg> arg = decodeArg(args[i], expected[i]);
    if (!arg) return fail(name + ": argument " + std::to_string(i + 1) + " " + arg.error().message);
    decoded.push_back(std::move(arg.value()));
  }
  return decoded;
}

}  // namespace cm
