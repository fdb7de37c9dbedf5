#pragma once
// The few things the board needs of a SQL database, so that one set of
// statements serves SQLite and PostgreSQL. Statements use ? placeholders and
// every outside value travels as a bound parameter.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace board {

using Param = std::variant<std::int64_t, std::string>;
using Row = std::vector<std::string>;

struct Rows {
  std::vector<Row> rows;
  bool ok = true;
  std::string error;  // never holds parameter values
  std::int64_t changed = 0;
};

// One connection, used by one request at a time.
class Session {
 public:
  virtual ~Session() = default;
  virtual Rows run(const std::string& sql, const std::vector<Param>& params = {}) = 0;
  // Starts a writing transaction.
  virtual bool begin() = 0;
  // Starts a reading transaction: its statements see one moment of the data.
  virtual bool beginRead() = 0;
  virtual bool commit() = 0;
  virtual void rollback() = 0;
  // Inside a transaction: waits until no other transaction, in any process,
  // holds the same name. SQLite's writing transaction already excludes all others.
  virtual bool lock(const std::string& name) = 0;
};

class Db {
 public:
  virtual ~Db() = default;
  // A session for one request; waits for a free connection.
  virtual std::unique_ptr<Session> session() = 0;
  // A session that only reads; on SQLite a connection of its own, which
  // never waits for the writer nor holds it up.
  virtual std::unique_ptr<Session> readSession() { return session(); }
};

// SQLite file at path (made when missing), in WAL mode with a busy time-out.
std::unique_ptr<Db> openSqlite(const std::string& path, std::string& error);
// PostgreSQL at a postgresql:// address, with up to poolSize connections.
std::unique_ptr<Db> openPostgres(const std::string& uri, int poolSize, std::string& error);

}  // namespace board
