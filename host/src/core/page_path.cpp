// Resolving a request target to a page file. Only exact paths of the carried
// tree resolve; anything unusual is refused before the lookup, so no request
// can name a byte outside the tree.
#include <cstddef>
#include <optional>
#include <string>

#include "core/page_server.h"

namespace cm {

namespace {

constexpr std::size_t kMaxTargetLength = 1024;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes a path, refusing bad escapes and any byte that could change
// which file the path names: NUL and other control bytes, backslashes, and
// slashes that were encoded.
std::optional<std::string> decodePath(std::string_view raw) {
  std::string path;
  path.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == '%') {
      if (i + 2 >= raw.size()) return std::nullopt;
      int hi = hexValue(raw[i + 1]);
      int lo = hexValue(raw[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<unsigned char>(hi * 16 + lo);
      if (c == '/') return std::nullopt;
      i += 2;
    }
    if (c < 0x20 || c == 0x7f || c == '\\') return std::nullopt;
    path.push_back(static_cast<char>(c));
  }
  return path;
}

// True when every segment between slashes is a plain name (no "", ".", "..").
bool plainSegments(std::string_view path) {
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

const WebFile* resolveTarget(std::span<const WebFile> tree, std::string_view target) {
  std::size_t query = target.find_first_of("?#");
  std::string_view raw = target.substr(0, query);
  if (raw.empty() || raw.size() > kMaxTargetLength || raw.front() != '/') return nullptr;
  std::optional<std::string> path = decodePath(raw);
  if (!path || !plainSegments(*path)) return nullptr;
  for (const WebFile& file : tree) {
    if (file.path == *path) return &file;
  }
  return nullptr;
}

std::string_view contentTypeFor(std::string_view path) {
  struct Type {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
  };
  for (const Type& t : kTypes) {
    if (path.size() > t.extension.size() && path.ends_with(t.extension)) return t.type;
  }
  return "application/octet-stream";
}

}  // namespace cm
