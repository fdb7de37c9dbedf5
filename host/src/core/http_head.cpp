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
