#pragma once
// The board's entries over a SQL database: reports, deletes, rankings, pruning.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db.h"
#include "outcome.h"
#include "report.h"

namespace board {

struct BoardRow {
  std::string name;
  std::int64_t value = 0;
  int tier = 0;
};

struct Board {
  std::int64_t players = 0;
  std::vector<BoardRow> fame, wave, week, ach;
  std::string weekId;
  std::map<std::string, std::int64_t> have;
};

// What an entry held before a report, for the checks that compare the two.
struct Prior {
  std::int64_t created = 0, actions = 0, maxWave = 0, fame = 0, seenMs = 0;
  std::int64_t resets = 0, resetDay = 0;
  std::vector<std::string> ach;
};

// Most new games (reports with another creation time) one key may start a day.
constexpr std::int64_t kResetsPerDay = 5;

// The refusal for a report that does not follow on from the stored entry:
// numbers that went down, actions that grew faster than the rules allow, or
// too many new games a day. 200 when the report may be stored.
Outcome checkAgainstPrior(const Prior& prior, const Report& r, std::int64_t nowMs);

class Store {
 public:
  explicit Store(std::unique_ptr<Db> db) : db_(std::move(db)) {}

  // Makes the tables when missing.
  bool prepare(std::string& error);
  // Stores a checked report. mayCreate false refuses a key not seen before;
  // created tells the caller when a new entry was made.
  Outcome report(const Report& r, std::int64_t nowMs, bool mayCreate, bool& created);
  // Removes every row of the key and leaves a tombstone; fine for unknown keys.
  Outcome remove(const std::string& key, std::int64_t nowMs);
  // The rankings for the week holding nowMs; false when the database failed.
  bool board(std::int64_t nowMs, Board& out);
  // Drops entries not seen since cutoffMs, week rows of old weeks and old tombstones.
  std::int64_t prune(std::int64_t cutoffMs);

  Db& db() { return *db_; }

 private:
  std::unique_ptr<Db> db_;
};

}  // namespace board
