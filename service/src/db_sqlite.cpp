#include <sqlite3.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "db.h"

namespace board {

namespace {

// The one connection is handed to waiting requests in the order they asked
// for it. A plain mutex lets one event thread win it again and again while
// the requests of another wait, which shows as a long tail under load.
class FairLock {
 public:
  void lock() {
    std::unique_lock l(mu_);
    std::uint64_t me = next_++;
    turn_.wait(l, [&] { return serving_ == me; });
  }
  void unlock() {
    {
      std::lock_guard l(mu_);
      ++serving_;
    }
    turn_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable turn_;
  std::uint64_t next_ = 0, serving_ = 0;
};

class SqliteDb;

class SqliteSession : public Session {
 public:
  SqliteSession(sqlite3* db, std::map<std::string, sqlite3_stmt*>& cache, FairLock& mu)
      : db_(db), cache_(cache), lock_(mu) {}

  Rows run(const std::string& sql, const std::vector<Param>& params) override {
    Rows out;
    sqlite3_stmt* stmt = prepared(sql);
    if (!stmt) return failed(out);
    for (size_t i = 0; i < params.size(); ++i) {
      int at = static_cast<int>(i) + 1;
      if (auto* n = std::get_if<std::int64_t>(&params[i])) {
        sqlite3_bind_int64(stmt, at, *n);
      } else {
        const auto& s = std::get<std::string>(params[i]);
        sqlite3_bind_text(stmt, at, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      Row row;
      for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        row.emplace_back(text ? text : "");
      }
      out.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) failed(out);
    out.changed = sqlite3_changes(db_);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return out;
  }

  bool begin() override { return exec("BEGIN IMMEDIATE"); }
  bool beginRead() override { return exec("BEGIN"); }
  bool commit() override { return exec("COMMIT"); }
  void rollback() override { exec("ROLLBACK"); }
  bool lock(const std::string&) override { return true; }

 private:
  bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  sqlite3_stmt* prepared(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      return nullptr;
    }
    cache_.emplace(sql, stmt);
    return stmt;
  }

  Rows& failed(Rows& out) {
    out.ok = false;
    out.error = sqlite3_errmsg(db_);
    return out;
  }

  sqlite3* db_;
  std::map<std::string, sqlite3_stmt*>& cache_;
  std::unique_lock<FairLock> lock_;
};

// Copies the write-ahead log back into the database file four times a second on
// a connection of its own, so that no report waits for a checkpoint and its
// disk sync, as it would when SQLite checkpoints at the end of a commit.
// The log starts over only once all of it is copied, which under steady
// writes never happens on its own: the writer always adds more while the
// copy runs. So past kRestartFrames the copy catches up in a few passes and
// copies the last few frames while the writer waits (a few ms), and the next
// write starts the log over. Starting over never shortens the file: cutting
// a log of a few hundred MB takes the writer tens of ms, so the file is cut
// only once the writes pause for a tick, when no request waits for it.
class Checkpointer {
 public:
  static constexpr int kRestartFrames = 16384;  // 64 MB of 4 KiB pages

  Checkpointer(sqlite3* db, FairLock& writer) : db_(db), writer_(writer), thread_([this] { loop(); }) {}
  ~Checkpointer() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    truncate();
    sqlite3_close(db_);
  }

 private:
  void loop() {
    std::unique_lock lock(mu_);
    int before = 0;
    while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; })) {
      int frames = checkpoint();
      // No write since the last tick: the log's file is cut, or tried again
      // at the next tick while a board is being read.
      if (frames > 0 && frames == before) {
        std::lock_guard hold(writer_);
        if (truncate()) before = 0;
        continue;
      }
      before = frames;
      if (frames <= kRestartFrames) continue;
      // Each pass copies what the writer added during the last one, so the
      // writer waits only for the little added during the final pass.
      for (int pass = 0, last = 0; pass < 4 && frames - last > 1024; ++pass) {
        last = frames;
        frames = checkpoint();
      }
      std::lock_guard hold(writer_);
      checkpoint();
    }
  }

  // Copies all of the log and cuts its file to nothing; false when a reader
  // still holds some of it.
  bool truncate() {
    return sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
  }

  // The frames in the log, all copied unless a reader holds some back.
  int checkpoint() {
    int frames = 0, copied = 0;
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    return frames;
  }

  sqlite3* db_;
  FairLock& writer_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

// One connection for the whole process's writes: SQLite lets one writer in
// at a time anyway. The board's reads, a few times a minute, go through a
// second one, so a long count never holds up a report.
class SqliteDb : public Db {
 public:
  SqliteDb(sqlite3* db, sqlite3* reader, sqlite3* checkpoints)
      : writer_{db, {}, {}}, reader_{reader, {}, {}}, checkpointer_(checkpoints, writer_.mu) {}
  ~SqliteDb() override {
    for (Connection* c : {&writer_, &reader_}) {
      for (auto& [sql, stmt] : c->cache) sqlite3_finalize(stmt);
      sqlite3_close(c->db);
    }
  }
  std::unique_ptr<Session> session() override { return open(writer_); }
  std::unique_ptr<Session> readSession() override { return open(reader_); }

 private:
  struct Connection {
    sqlite3* db;
    std::map<std::string, sqlite3_stmt*> cache;
    FairLock mu;
  };
  static std::unique_ptr<Session> open(Connection& c) { return std::make_unique<SqliteSession>(c.db, c.cache, c.mu); }

  Connection writer_, reader_;
  Checkpointer checkpointer_;
};

// A connection in WAL mode with a busy time-out. Each one runs the set-up:
// a connection that has not yet read the file does not know it is in WAL
// mode, and a checkpoint on it does nothing at all.
sqlite3* openFile(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 5000);
  const char* setup =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;";
  if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace

std::unique_ptr<Db> openSqlite(const std::string& path, std::string& error) {
  sqlite3* db = openFile(path, error);
  sqlite3* reader = db ? openFile(path, error) : nullptr;
  sqlite3* checkpoints = reader ? openFile(path, error) : nullptr;
  if (!checkpoints) {
    sqlite3_close(reader);
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_wal_autocheckpoint(db, 0);
  // Cutting the log gives up at once while a board is being read, rather
  // than keep the writer waiting; the next quiet tick tries again.
  sqlite3_busy_timeout(checkpoints, 0);
  return std::make_unique<SqliteDb>(db, reader, checkpoints);
}

}  // namespace board
