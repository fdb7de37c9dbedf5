#pragma once
// A running service on one backend for a test: SQLite in a temporary folder
// or a fresh database on the tests' own PostgreSQL server.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "board_client.h"
#include "pg_cluster.h"
#include "service_process.h"

namespace board::test {

inline PgCluster& pgCluster() {
  static PgCluster cluster;
  return cluster;
}

class Backend : public ::testing::TestWithParam<std::string> {
 protected:
  // Starts the service with args added; false (after a skip or failure) when it cannot.
  bool start(std::vector<std::string> args) {
    if (GetParam() == "postgres") {
      PgCluster& pg = pgCluster();
      if (pg.notInstalled()) {
        skip_ = true;
        return false;
      }
      if (!pg.running()) {
        ADD_FAILURE() << "the test PostgreSQL server did not start; see " << pg.dir() << ".err";
        return false;
      }
      static std::atomic<int> n{0};
      std::string db = "t" + std::to_string(getpid()) + "_" + std::to_string(n++);
      if (!pg.createDb(db)) {
        ADD_FAILURE() << "cannot create database " << db;
        return false;
      }
      args.insert(args.end(), {"--db", pg.uri(db)});
    } else {
      char dir[] = "/tmp/cmboard-XXXXXX";
      folder_ = mkdtemp(dir);
      args.insert(args.end(), {"--db", folder_ + "/board.sqlite"});
    }
    args.insert(args.end(), {"--listen", "127.0.0.1:0"});
    args_ = args;
    service_ = std::make_unique<ServiceProcess>(args);
    if (service_->port() == 0) {
      ADD_FAILURE() << "the service did not start";
      return false;
    }
    return true;
  }

  // Call first in every test: skips with a clear message where PostgreSQL is missing.
  bool skipped() const { return skip_; }

  void TearDown() override {
    service_.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  int port() const { return service_->port(); }
  // The SQLite file's folder; empty on PostgreSQL.
  const std::string& folder() const { return folder_; }
  // Ends the service as SIGTERM does.
  void stop() { service_.reset(); }

  // A second process on the same database, as behind a load balancer.
  std::unique_ptr<ServiceProcess> twin() const { return std::make_unique<ServiceProcess>(args_); }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", service_->port());
    c.set_read_timeout(10, 0);
    return c;
  }

 private:
  bool skip_ = false;
  std::string folder_;
  std::vector<std::string> args_;
  std::unique_ptr<ServiceProcess> service_;
};

inline std::string backendName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace board::test
