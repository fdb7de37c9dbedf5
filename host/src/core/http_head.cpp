#include "core/http_head.h"

#include <string>

namespace cm {

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// False for a q-value of zero ("q=0", "q=0.000") among a coding's
// parameters, true otherwise.
bool weightAboveZero(std::string_view params) {
  while (!params.empty()) {
    std::size_t semi = params.find(';');
    std::string_view param = trimmed(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
    if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=') continue;
    std::string_view q = trimmed(param.substr(2));
    return q.find_first_not_of("0.") != std::string_view::npos;
  }
  return true;
}

}  // namespace

HeadScan scanHead(std::string_view received, const HeadLimits& limits, std::size_t& headEnd) {
  std::size_t lineEnd = received.find('\n');
  std::size_t lineLength = lineEnd == std::string_view::npos ? received.size() : lineEnd;
  if (lineLength > 0 && lineEnd != std::string_view::npos && received[lineLength - 1] == '\r') --lineLength;
  // Without its line end yet, a line can only be judged by what has arrived.
  if (lineLength > limits.line) return HeadScan::LineTooLong;
  std::size_t end = received.find("\r\n\r\n");
  if (end != std::string_view::npos && end + 4 <= limits.head) {
    headEnd = end + 4;
    return HeadScan::Complete;
  }
  if (received.size() >= limits.head) return HeadScan::HeadTooLarge;
  return HeadScan::Incomplete;
}

std::optional<std::string_view> headerValue(std::string_view head, std::string_view name) {
  std::size_t start = head.find('\n');
  while (start != std::string_view::npos && start + 1 < head.size()) {
    std::size_t lineStart = start + 1;
    std::size_t lineEnd = head.find('\n', lineStart);
    std::string_view line = head.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                                       : lineEnd - lineStart);
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && sameLetters(line.substr(0, colon), name)) {
      return trimmed(line.substr(colon + 1));
    }
    start = lineEnd;
  }
  return std::nullopt;
}

bool headerIs(std::string_view head, std::string_view name, std::string_view value) {
  std::optional<std::string_view> found = headerValue(head, name);
  return found && sameLetters(*found, value);
}

bool acceptsGzip(std::string_view acceptEncoding) {
  std::optional<bool> gzip, any;
  while (!acceptEncoding.empty()) {
    std::size_t comma = acceptEncoding.find(',');
    std::string_view item = acceptEncoding.substr(0, comma);
    acceptEncoding = comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
    std::size_t semi = item.find(';');
    std::string_view coding = trimmed(item.substr(0, semi));
    bool allowed = semi == std::string_view::npos || weightAboveZero(item.substr(semi + 1));
    if (sameLetters(coding, "gzip") || sameLetters(coding, "x-gzip")) {
      if (!gzip) gzip = allowed;
    } else if (coding == "*" && !any) {
      any = allowed;
    }
  }
  return gzip ? *gzip : any.value_or(false);
}

std::optional<std::uint64_t> announcedBodyLength(std::string_view head) {
  if (headerValue(head, "Transfer-Encoding")) return std::nullopt;
  std::optional<std::string_view> length = headerValue(head, "Content-Length");
  if (!length) return 0;
  if (length->empty() || length->size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : *length) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace cm
