#include "options.h"

#include <charconv>
#include <string_view>

namespace board {

const char* const kUsage =
    "usage: clackmoor-board [--db FILE|postgresql://...] [--listen HOST:PORT]\n"
    "                       [--cert FILE --key FILE] [--threads N] [--pg-pool N]\n"
    "                       [--workers N] [--connections-per-address N]\n"
    "                       [--board-cache SECONDS] [--no-limits] [--access-log]\n"
    "                       [--trust-forwarded-for]\n";

namespace {

bool readInt(std::string_view text, int lo, int hi, int& out) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool readListen(std::string_view text, Options& out) {
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  out.host = std::string(host);
  return readInt(text.substr(colon + 1), 0, 65535, out.port);
}

}  // namespace

bool isPostgresAddress(const std::string& db) {
  return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

bool parseOptions(int argc, char** argv, Options& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> std::string_view { return i + 1 < argc ? argv[++i] : std::string_view(); };
    bool ok = true;
    if (arg == "--db") {
      out.db = value();
      ok = !out.db.empty();
    } else if (arg == "--listen") {
      ok = readListen(value(), out);
    } else if (arg == "--cert") {
      out.cert = value();
    } else if (arg == "--key") {
      out.key = value();
    } else if (arg == "--threads") {
      ok = readInt(value(), 1, 256, out.threads);
    } else if (arg == "--workers") {
      ok = readInt(value(), 0, 1024, out.workers);
    } else if (arg == "--connections-per-address") {
      ok = readInt(value(), 0, 100'000, out.connectionsPerAddress);
    } else if (arg == "--pg-pool") {
      ok = readInt(value(), 1, 1024, out.pgPool);
    } else if (arg == "--board-cache") {
      ok = readInt(value(), 0, 3600, out.cacheSeconds);
    } else if (arg == "--no-limits") {
      out.limits = false;
    } else if (arg == "--access-log") {
      out.accessLog = true;
    } else if (arg == "--trust-forwarded-for") {
      out.forwardedFor = true;
    } else {
      error = "unknown argument " + std::string(arg);
      return false;
    }
    if (!ok) {
      error = "bad value for " + std::string(arg);
      return false;
    }
  }
  if (out.cert.empty() != out.key.empty()) {
    error = "--cert and --key go together";
    return false;
  }
  return true;
}

}  // namespace board
