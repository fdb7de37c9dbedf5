#pragma once
// The head of an HTTP request (request line and header fields) as it arrives,
// checked against size limits before more of it is read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cm {

struct HeadLimits {
  std::size_t line = 8192;   // request line, without its line end
  std::size_t head = 16384;  // request line and header fields up to the blank line
};

enum class HeadScan {
  Incomplete,    // within the limits so far; more bytes are needed
  Complete,      // ends with an empty line at headEnd
  LineTooLong,   // 414
  HeadTooLarge,  // 431
};

// Looks at the bytes received so far; on Complete, headEnd is the length of
// the head including its final CRLF CRLF.
HeadScan scanHead(std::string_view received, const HeadLimits& limits, std::size_t& headEnd);

// The value of the first header field with this name (any letter case),
// without surrounding white space; nullopt when there is none.
std::optional<std::string_view> headerValue(std::string_view head, std::string_view name);

// True when the first header field with this name has this value (any letter case).
bool headerIs(std::string_view head, std::string_view name, std::string_view value);

// True when an Accept-Encoding value lets gzip be sent: "gzip" or "x-gzip",
// or else "*", with a q-value above zero.
bool acceptsGzip(std::string_view acceptEncoding);

// The length of the body the head announces: 0 without one, nullopt when it
// cannot be told in advance (chunked, or a malformed Content-Length).
std::optional<std::uint64_t> announcedBodyLength(std::string_view head);

}  // namespace cm
