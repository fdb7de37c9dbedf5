// Fuzzes the save check and the prefs decoder. The save check is compared with
// a full JSON parser: they may only differ on \u escapes of half a surrogate
// pair, which the save check accepts on purpose, on numbers too large for a
// double (well-formed, refused by the parser), and on NUL bytes, where the
// parser stops reading and the save check rightly refuses.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/json_check.h"
#include "core/prefs.h"
#include "core/save_store.h"

namespace {

bool hasSurrogateEscape(std::string_view text) {
  for (std::size_t at = text.find("\\u"); at != std::string_view::npos; at = text.find("\\u", at + 1)) {
    if (at + 2 < text.size() && (text[at + 2] == 'd' || text[at + 2] == 'D')) return true;
  }
  return false;
}

// A number that may not fit a double: one with an exponent, or with more
// digits than the largest double has.
bool mayOverflow(std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool digit = text[i] >= '0' && text[i] <= '9';
    run = digit ? run + 1 : 0;
    if (run > 300) return true;
    if (i > 0 && (text[i] == 'e' || text[i] == 'E') && text[i - 1] >= '0' && text[i - 1] <= '9') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  bool fast = cm::isWellFormedJson(text);
  bool full = nlohmann::json::accept(text);
  if (fast && !full && !hasSurrogateEscape(text) && !mayOverflow(text)) std::abort();
  if (!fast && full && text.find('\0') == std::string_view::npos) std::abort();
  cm::JsonScan scan = cm::scanJson(text);
  if (scan.wellFormed != fast) std::abort();
  if (cm::validateSave(text).ok() != (fast && size <= cm::kMaxSaveBytes && scan.depth <= cm::kMaxSaveDepth)) std::abort();

  cm::Result<cm::Prefs> prefs = cm::decodePrefs(text);
  if (prefs.ok()) {
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (!fast || value.is_discarded() || !value.is_object()) std::abort();
  }
  return 0;
}
