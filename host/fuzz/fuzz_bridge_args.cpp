// Fuzzes the decoding of a bound call's argument array: any text either
// decodes to exactly the expected arguments or gives an error naming the call.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/bridge_args.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr cm::ArgType kShapes[][2] = {
      {cm::ArgType::Text, cm::ArgType::Text},
      {cm::ArgType::Integer, cm::ArgType::Text},
      {cm::ArgType::Integer, cm::ArgType::Integer},
  };
  std::size_t shape = data[0] % 3;
  std::size_t count = (data[0] / 3) % 3;
  std::string_view args(reinterpret_cast<const char*>(data + 1), size - 1);
  auto decoded = cm::decodeArgs("cmFuzz", args, std::span<const cm::ArgType>(kShapes[shape], count));
  if (decoded.ok() && decoded.value().size() != count) std::abort();
  if (!decoded.ok() && decoded.error().message.rfind("cmFuzz: ", 0) != 0) std::abort();
  return 0;
}
