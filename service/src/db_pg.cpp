#include <libpq-fe.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "db.h"

namespace board {

namespace {

// ? placeholders become $1, $2, ...
std::string numbered(const std::string& sql) {
  std::string out;
  int n = 0;
  for (char c : sql) {
    if (c == '?') {
      out += '$' + std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

struct Connection {
  PGconn* conn = nullptr;
  std::map<std::string, std::string> prepared;  // statement text -> name
};

class PgDb;

class PgSession : public Session {
 public:
  PgSession(PgDb& db, std::unique_ptr<Connection> c) : db_(db), c_(std::move(c)) {}
  ~PgSession() override;

  Rows run(const std::string& sql, const std::vector<Param>& params) override {
    Rows out;
    auto it = c_->prepared.find(sql);
    if (it == c_->prepared.end()) {
      std::string name = "s" + std::to_string(c_->prepared.size());
      PGresult* prep = PQprepare(c_->conn, name.c_str(), numbered(sql).c_str(), 0, nullptr);
      bool ok = PQresultStatus(prep) == PGRES_COMMAND_OK;
      PQclear(prep);
      if (!ok) return failed(out);
      it = c_->prepared.emplace(sql, name).first;
    }
    std::vector<std::string> texts;
    texts.reserve(params.size());
    for (const Param& p : params) {
      texts.push_back(std::holds_alternative<std::int64_t>(p) ? std::to_string(std::get<std::int64_t>(p))
                                                              : std::get<std::string>(p));
    }
    std::vector<const char*> values;
    for (const auto& t : texts) values.push_back(t.c_str());
    PGresult* res = PQexecPrepared(c_->conn, it->second.c_str(), static_cast<int>(values.size()), values.data(),
                                   nullptr, nullptr, 0);
    ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
      PQclear(res);
      return failed(out);
    }
    for (int r = 0, rows = PQntuples(res); r < rows; ++r) {
      Row row;
      for (int f = 0, fields = PQnfields(res); f < fields; ++f) row.emplace_back(PQgetvalue(res, r, f));
      out.rows.push_back(std::move(row));
    }
    const char* changed = PQcmdTuples(res);
    out.changed = changed && *changed ? std::stoll(changed) : 0;
    PQclear(res);
    return out;
  }

  bool begin() override { return exec("BEGIN"); }
  bool beginRead() override { return exec("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY"); }
  bool commit() override { return exec("COMMIT"); }
  void rollback() override { exec("ROLLBACK"); }
  bool lock(const std::string& name) override {
    return run("SELECT pg_advisory_xact_lock(hashtext(?))", {name}).ok;
  }

 private:
  bool exec(const char* sql) {
    PGresult* res = PQexec(c_->conn, sql);
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
    return ok;
  }

  Rows& failed(Rows& out) {
    out.ok = false;
    out.error = PQerrorMessage(c_->conn);
    return out;
  }

  PgDb& db_;
  std::unique_ptr<Connection> c_;
};

// A pool of connections; a broken one is replaced by a fresh one when next taken.
class PgDb : public Db {
 public:
  PgDb(std::string uri, int size) : uri_(std::move(uri)), free_slots_(size) {}
  ~PgDb() override {
    for (auto& c : idle_) PQfinish(c->conn);
  }

  std::unique_ptr<Session> session() override {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !idle_.empty() || free_slots_ > 0; });
    std::unique_ptr<Connection> c;
    if (!idle_.empty()) {
      c = std::move(idle_.back());
      idle_.pop_back();
    } else {
      --free_slots_;
    }
    lock.unlock();
    if (c && PQstatus(c->conn) != CONNECTION_OK) {
      PQfinish(c->conn);
      c.reset();
    }
    if (!c) {
      c = std::make_unique<Connection>();
      c->conn = PQconnectdb(uri_.c_str());
      // "already exists, skipping" and the like are no news.
      PQsetNoticeProcessor(c->conn, [](void*, const char*) {}, nullptr);
    }
    return std::make_unique<PgSession>(*this, std::move(c));
  }

  void giveBack(std::unique_ptr<Connection> c) {
    {
      std::lock_guard lock(mu_);
      idle_.push_back(std::move(c));
    }
    cv_.notify_one();
  }

 private:
  std::string uri_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int free_slots_;
};

PgSession::~PgSession() {
  // A session left inside a failed transaction must not hand that state on.
  if (PQtransactionStatus(c_->conn) != PQTRANS_IDLE) rollback();
  db_.giveBack(std::move(c_));
}

}  // namespace

std::unique_ptr<Db> openPostgres(const std::string& uri, int poolSize, std::string& error) {
  PGconn* probe = PQconnectdb(uri.c_str());
  bool ok = PQstatus(probe) == CONNECTION_OK;
  if (!ok) error = PQerrorMessage(probe);
  PQfinish(probe);
  if (!ok) return nullptr;
  return std::make_unique<PgDb>(uri, poolSize);
}

}  // namespace board
