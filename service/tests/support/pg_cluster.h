#pragma once
// A PostgreSQL server for the tests and benchmarks, started by pg_cluster.sh.
#include <libpq-fe.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace board::test {

// Runs pg_cluster.sh; the cluster lives as long as this object.
class PgCluster {
 public:
  // The server of the test run (BOARD_PG_DIR, started by CTest before the
  // tests), or one of this process's own.
  PgCluster() {
    if (const char* shared = std::getenv("BOARD_PG_DIR")) {
      dir_ = shared;
      owned_ = false;
      status_ = std::filesystem::exists(dir_ + "/missing") ? 3 : 0;
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "cmpg-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    std::string cmd = "bash " + std::string(PG_CLUSTER_SH) + " start " + dir_ + " >/dev/null 2>" + dir_ + ".err";
    int rc = std::system(cmd.c_str());
    status_ = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  ~PgCluster() {
    if (!owned_) return;
    std::string cmd = "bash " + std::string(PG_CLUSTER_SH) + " stop " + dir_;
    (void)std::system(cmd.c_str());
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    std::filesystem::remove(dir_ + ".err", ec);
  }
  bool running() const { return status_ == 0; }
  bool notInstalled() const { return status_ == 3; }
  // A postgresql:// address of database db on this server.
  std::string uri(const std::string& db) const { return "postgresql:///" + db + "?host=" + dir_ + "&user=board"; }
  const std::string& dir() const { return dir_; }
  // Makes an empty database; false when the server refused.
  bool createDb(const std::string& db) const {
    PGconn* conn = PQconnectdb(uri("postgres").c_str());
    PGresult* res = PQexec(conn, ("CREATE DATABASE " + db).c_str());
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
    PQfinish(conn);
    return ok;
  }

 private:
  std::string dir_;
  bool owned_ = true;
  int status_ = -1;
};

}  // namespace board::test
