#pragma once
// The page files carried inside the program, by URL path ("/app.html").
#include <span>
#include <string_view>

namespace cm {

struct WebFile {
  std::string_view path;
  std::string_view bytes;
  // The same bytes gzip-compressed, served to clients that accept gzip; empty
  // when compressing saves too little (pictures, fonts).
  std::string_view gzip = {};
};

// The embedded web/ tree, generated at build time.
std::span<const WebFile> embeddedWebTree();

}  // namespace cm
