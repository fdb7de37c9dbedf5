// Fuzzes the page server's path resolution: whatever the target, only an
// exact file of the tree comes back, and never for a target that climbs,
// hides a slash or carries a backslash or NUL.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/page_server.h"

namespace {

const cm::WebFile kTree[] = {
    {"/app.html", "page"},
    {"/app.js", "driver"},
    {"/assets/css/main.css", "css"},
    {"/assets/js/fortress.js", "rules"},
    {"/assets/fonts/OFL.txt", "licence"},
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view target(reinterpret_cast<const char*>(data), size);
  for (std::span<const cm::WebFile> tree : {std::span<const cm::WebFile>(kTree), cm::embeddedWebTree()}) {
    const cm::WebFile* file = cm::resolveTarget(tree, target);
    if (!file) continue;
    if (file < tree.data() || file >= tree.data() + tree.size()) std::abort();
    std::string path = lower(target.substr(0, target.find_first_of("?#")));
    for (std::string_view bad : {"..", "%2f", "%5c", "%00", "\\", "//", "/./", "%2e%2e", ".%2e", "%2e."}) {
      if (path.find(bad) != std::string::npos) std::abort();
    }
    if (path.find('\0') != std::string::npos || path.size() > 1024) std::abort();
    (void)cm::contentTypeFor(file->path);
  }
  return 0;
}
