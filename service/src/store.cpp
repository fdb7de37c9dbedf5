#include "store.h"

#include <algorithm>
#include <cstdlib>

#include "iso_week.h"
#include "key_hash.h"

namespace board {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS entries (key_hash TEXT PRIMARY KEY, name TEXT NOT NULL, tier INTEGER NOT NULL,"
    " max_wave BIGINT NOT NULL, fame BIGINT NOT NULL, prestiges BIGINT NOT NULL, actions BIGINT NOT NULL,"
    " relics INTEGER NOT NULL, ach TEXT NOT NULL, ach_n INTEGER NOT NULL, version TEXT NOT NULL,"
    " created BIGINT NOT NULL, seen BIGINT NOT NULL, resets INTEGER NOT NULL, reset_day BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS entries_fame ON entries (fame, tier)",
    "CREATE INDEX IF NOT EXISTS entries_wave ON entries (max_wave)",
    "CREATE INDEX IF NOT EXISTS entries_ach ON entries (ach_n)",
    "CREATE INDEX IF NOT EXISTS entries_seen ON entries (seen)",
    "CREATE TABLE IF NOT EXISTS weeks (key_hash TEXT NOT NULL, week_id TEXT NOT NULL, bosses BIGINT NOT NULL,"
    " actions BIGINT NOT NULL, PRIMARY KEY (key_hash, week_id))",
    "CREATE INDEX IF NOT EXISTS weeks_rank ON weeks (week_id, bosses)",
    "CREATE TABLE IF NOT EXISTS tombstones (key_hash TEXT PRIMARY KEY, deleted BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS ach_counts (id TEXT PRIMARY KEY, n BIGINT NOT NULL)",
};

std::int64_t num(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

std::string joinIds(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
  return out;
}

std::vector<std::string> splitIds(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

Outcome busy() { return refuse(503, "the board is busy, try again later"); }

// Runs fn inside a writing transaction holding the key's lock; any failed
// statement rolls everything back.
template <class Fn>
Outcome inTransaction(Db& db, const std::string& lockName, Fn fn) {
  auto s = db.session();
  if (!s->begin()) return busy();
  if (!s->lock(lockName)) {
    s->rollback();
    return busy();
  }
  Outcome out = fn(*s);
  if (out.ok() && s->commit()) return out;
  s->rollback();
  return out.ok() ? busy() : out;
}

// Raises or lowers the counts of the ids in one list and not the other, in
// id order so that concurrent transactions take the rows' locks alike.
bool moveAchCounts(Session& s, const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::vector<std::string> gone, added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  std::vector<std::pair<std::string, int>> steps;
  for (auto& id : gone) steps.emplace_back(id, -1);
  for (auto& id : added) steps.emplace_back(id, 1);
  std::sort(steps.begin(), steps.end());
  for (auto& [id, step] : steps) {
    const char* sql = step > 0 ? "INSERT INTO ach_counts (id, n) VALUES (?, 1)"
                                 " ON CONFLICT (id) DO UPDATE SET n = ach_counts.n + 1"
                               : "UPDATE ach_counts SET n = n - 1 WHERE id = ?";
    if (!s.run(sql, {id}).ok) return false;
  }
  return true;
}

bool loadPrior(Session& s, const std::string& hash, Prior& prior, bool& found) {
  Rows rows = s.run("SELECT created, actions, max_wave, fame, seen, resets, reset_day, ach FROM entries"
                    " WHERE key_hash = ?",
                    {hash});
  if (!rows.ok) return false;
  found = !rows.rows.empty();
  if (!found) return true;
  const Row& r = rows.rows[0];
  prior = Prior{num(r[0]), num(r[1]), num(r[2]), num(r[3]), num(r[4]), num(r[5]), num(r[6]), splitIds(r[7])};
  return true;
}

// Deletes the entry and its week rows, giving back its achievement counts.
bool dropEntry(Session& s, const std::string& hash) {
  Prior prior;
  bool found = false;
  if (!loadPrior(s, hash, prior, found)) return false;
  if (!found) return true;
  return moveAchCounts(s, prior.ach, {}) && s.run("DELETE FROM weeks WHERE key_hash = ?", {hash}).ok &&
         s.run("DELETE FROM entries WHERE key_hash = ?", {hash}).ok;
}

bool writeEntry(Session& s, const std::string& hash, const Report& r, std::int64_t nowMs, const Prior& resets) {
  static const std::string sql =
      "INSERT INTO entries (key_hash, name, tier, max_wave, fame, prestiges, actions, relics, ach, ach_n, version,"
      " created, seen, resets, reset_day) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
      " ON CONFLICT (key_hash) DO UPDATE SET name = excluded.name, tier = excluded.tier,"
      " max_wave = excluded.max_wave, fame = excluded.fame, prestiges = excluded.prestiges,"
      " actions = excluded.actions, relics = excluded.relics, ach = excluded.ach, ach_n = excluded.ach_n,"
      " version = excluded.version, created = excluded.created, seen = excluded.seen,"
      " resets = excluded.resets, reset_day = excluded.reset_day";
  return s.run(sql, {hash, r.name, std::int64_t{r.tier}, r.maxWave, r.fame, r.prestiges, r.actions,
                     std::int64_t{r.relics}, joinIds(r.ach), static_cast<std::int64_t>(r.ach.size()), r.version,
                     r.created, nowMs, resets.resets, resets.resetDay})
      .ok;
}

bool writeWeek(Session& s, const std::string& hash, const Report& r) {
  static const std::string sql =
      "INSERT INTO weeks (key_hash, week_id, bosses, actions) VALUES (?, ?, ?, ?)"
      " ON CONFLICT (key_hash, week_id) DO UPDATE SET"
      " bosses = CASE WHEN excluded.bosses > weeks.bosses THEN excluded.bosses ELSE weeks.bosses END,"
      " actions = CASE WHEN excluded.actions > weeks.actions THEN excluded.actions ELSE weeks.actions END";
  return s.run(sql, {hash, r.weekId, r.weekBosses, r.weekActions}).ok;
}

bool readRows(Session& s, const std::string& sql, const std::vector<Param>& params, std::vector<BoardRow>& out) {
  Rows rows = s.run(sql, params);
  for (const Row& r : rows.rows) out.push_back(BoardRow{r[0], num(r[1]), r.size() > 2 ? int(num(r[2])) : 0});
  return rows.ok;
}

}  // namespace

Outcome checkAgainstPrior(const Prior& prior, const Report& r, std::int64_t nowMs) {
  if (r.created != prior.created) {
    bool sameDay = prior.resetDay == nowMs / kDayMs;
    if (sameDay && prior.resets >= kResetsPerDay) return refuse(429, "too many new games today");
    return {};
  }
  if (r.actions < prior.actions || r.maxWave < prior.maxWave || r.fame < prior.fame) {
    return refuse(422, "actions, maxWave and fame cannot go down");
  }
  std::int64_t elapsed = std::max<std::int64_t>(0, nowMs - prior.seenMs) / 1000;
  if (r.actions - prior.actions > kActionsPerSecond * elapsed + kActionsSlack) {
    return refuse(422, "actions grew faster than the game allows");
  }
  return {};
}

bool Store::prepare(std::string& error) {
  Outcome out = inTransaction(*db_, "schema", [&](Session& s) {
    for (const char* sql : kSchema) {
      Rows rows = s.run(sql);
      if (!rows.ok) {
        error = rows.error;
        return refuse(500, "schema");
      }
    }
    return Outcome{};
  });
  if (!out.ok() && error.empty()) error = "cannot start a transaction";
  return out.ok();
}

Outcome Store::report(const Report& r, std::int64_t nowMs, bool mayCreate, bool& created) {
  std::string hash = keyHash(r.key);
  created = false;
  std::string week = isoWeekId(nowMs), lastWeek = previousWeekId(nowMs);
  return inTransaction(*db_, hash, [&](Session& s) {
    Rows gone = s.run("SELECT 1 FROM tombstones WHERE key_hash = ?", {hash});
    if (!gone.ok) return busy();
    if (!gone.rows.empty()) return refuse(410, "this entry was deleted");
    Prior prior;
    bool found = false;
    if (!loadPrior(s, hash, prior, found)) return busy();
    Prior resets;  // a new entry starts with no new games counted
    if (found) {
      if (Outcome check = checkAgainstPrior(prior, r, nowMs); !check.ok()) return check;
      resets = prior;
      if (r.created != prior.created) {
        std::int64_t today = nowMs / kDayMs;
        resets.resets = prior.resetDay == today ? prior.resets + 1 : 1;
        resets.resetDay = today;
      }
    } else if (!mayCreate) {
      return refuse(429, "too many new entries from this address, try later");
    }
    // A new game replaces the old one, week rows included.
    bool reset = found && r.created != prior.created;
    if (reset && !s.run("DELETE FROM weeks WHERE key_hash = ?", {hash}).ok) return busy();
    bool weekCounts = r.weekId == week || r.weekId == lastWeek;
    if (!writeEntry(s, hash, r, nowMs, resets) || (weekCounts && !writeWeek(s, hash, r)) ||
        !moveAchCounts(s, found ? prior.ach : std::vector<std::string>{}, r.ach)) {
      return busy();
    }
    created = !found;
    return Outcome{};
  });
}

Outcome Store::remove(const std::string& key, std::int64_t nowMs) {
  std::string hash = keyHash(key);
  return inTransaction(*db_, hash, [&](Session& s) {
    bool ok = dropEntry(s, hash) &&
              s.run("INSERT INTO tombstones (key_hash, deleted) VALUES (?, ?) ON CONFLICT (key_hash) DO NOTHING",
                    {hash, nowMs})
                  .ok;
    return ok ? Outcome{} : busy();
  });
}

bool Store::board(std::int64_t nowMs, Board& out) {
  auto s = db_->readSession();
  out = Board{};
  out.weekId = isoWeekId(nowMs);
  // One moment of the data, so that the counts of "have" are over the same
  // players as "players".
  if (!s->beginRead()) return false;
  Rows players = s->run("SELECT count(*) FROM entries");
  if (players.ok && !players.rows.empty()) out.players = num(players.rows[0][0]);
  Rows have = s->run("SELECT id, n FROM ach_counts WHERE n > 0");
  for (const Row& r : have.rows) out.have[r[0]] = num(r[1]);
  bool ok =
      players.ok && !players.rows.empty() && have.ok &&
      readRows(*s, "SELECT name, fame, tier FROM entries ORDER BY fame DESC, tier DESC LIMIT 10", {}, out.fame) &&
      readRows(*s, "SELECT name, max_wave FROM entries WHERE max_wave > 0 ORDER BY max_wave DESC LIMIT 10", {},
               out.wave) &&
      readRows(*s,
               "SELECT e.name, w.bosses FROM weeks w JOIN entries e ON e.key_hash = w.key_hash"
               " WHERE w.week_id = ? AND w.bosses > 0 ORDER BY w.bosses DESC LIMIT 10",
               {out.weekId}, out.week) &&
      readRows(*s, "SELECT name, ach_n FROM entries WHERE ach_n > 0 ORDER BY ach_n DESC LIMIT 10", {}, out.ach);
  s->rollback();  // nothing was written
  return ok;
}

std::int64_t Store::prune(std::int64_t cutoffMs) {
  std::int64_t dropped = 0;
  for (;;) {
    Rows stale = db_->session()->run("SELECT key_hash FROM entries WHERE seen < ? LIMIT 500", {cutoffMs});
    if (!stale.ok || stale.rows.empty()) break;
    for (const Row& r : stale.rows) {
      const std::string& hash = r[0];
      Outcome out = inTransaction(*db_, hash, [&](Session& s) {
        Rows still = s.run("SELECT 1 FROM entries WHERE key_hash = ? AND seen < ?", {hash, cutoffMs});
        if (!still.ok) return busy();
        return still.rows.empty() || dropEntry(s, hash) ? Outcome{} : busy();
      });
      if (!out.ok()) return dropped;
      ++dropped;
    }
  }
  // Week rows are ranked only for the current week; tombstones guard against
  // late reports from clients that may be switched off for a long time.
  auto s = db_->session();
  s->run("DELETE FROM weeks WHERE week_id < ?", {isoWeekId(cutoffMs)});
  s->run("DELETE FROM tombstones WHERE deleted < ?", {cutoffMs - 183 * kDayMs});
  return dropped;
}

}  // namespace board
