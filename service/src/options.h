#pragma once
// The service's command line.
#include <string>

namespace board {

struct Options {
  std::string db = "board.sqlite";  // a file for SQLite, or a postgresql:// address
  std::string host = "127.0.0.1";
  int port = 8787;  // 0: any free port, printed at start
  std::string cert, key;  // both set: HTTPS
  int threads = 8;  // event threads; a waiting connection holds none
  // Threads for reports and deletes; 0: one for SQLite, whose one connection
  // takes one writer at a time, and one per PostgreSQL connection.
  int workers = 0;
  int connectionsPerAddress = 64;  // 0: no cap (behind a proxy)
  int pgPool = 16;
  int cacheSeconds = 10;
  bool limits = true;
  bool accessLog = false;
  bool forwardedFor = false;
};

extern const char* const kUsage;

// Reads argv into out; false with a message on a bad command line.
bool parseOptions(int argc, char** argv, Options& out, std::string& error);
bool isPostgresAddress(const std::string& db);

}  // namespace board
