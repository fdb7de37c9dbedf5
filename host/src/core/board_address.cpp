#include "core/board_address.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#ifndef CM_BOARD_URL
#define CM_BOARD_URL ""
#endif

namespace cm {

namespace {

bool isLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

bool plainHostChars(std::string_view host) {
  for (char c : host) {
    auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '-' || c == '.' || c == ':')) return false;
  }
  return !host.empty();
}

}  // namespace

Result<BoardAddress> parseBoardAddress(std::string_view text) {
  BoardAddress out;
  if (text.rfind("https://", 0) == 0) {
    text.remove_prefix(8);
  } else if (text.rfind("http://", 0) == 0) {
    out.https = false;
    out.port = 80;
    text.remove_prefix(7);
  } else {
    return fail("leaderboard address must start with https://");
  }
  size_t slash = text.find('/');
  std::string_view authority = text.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
  if (path.find_first_of("?#") != std::string_view::npos || authority.find('@') != std::string_view::npos) {
    return fail("leaderboard address may hold no user, query or fragment");
  }
  std::string_view host = authority;
  size_t colon = authority.rfind(':');
  bool bracketed = !authority.empty() && authority.front() == '[';
  if (colon != std::string_view::npos && (!bracketed || authority[colon - 1] == ']')) {
    host = authority.substr(0, colon);
    std::string_view port = authority.substr(colon + 1);
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), out.port);
    if (ec != std::errc() || end != port.data() + port.size() || out.port < 1 || out.port > 65535) {
      return fail("leaderboard address has a bad port");
    }
  }
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (!plainHostChars(host)) return fail("leaderboard address has a bad host");
  out.host = std::string(host);
  if (!out.https && !isLoopback(out.host)) return fail("plain http is only for this machine; use https://");
  out.prefix = std::string(path);
  while (!out.prefix.empty() && out.prefix.back() == '/') out.prefix.pop_back();
  return out;
}

std::string boardAddressSetting() {
  const char* env = std::getenv("CLACKMOOR_BOARD_URL");
  return env != nullptr && *env != '\0' ? env : CM_BOARD_URL;
}

}  // namespace cm
