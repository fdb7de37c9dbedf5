#pragma once
// The real service as a child process on a loopback port, and a PostgreSQL
// server started for the tests.
#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace board::test {

class ServiceProcess {
 public:
  explicit ServiceProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      std::string bin = BOARD_BIN;
      argv.push_back(bin.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(bin.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    char c;
    while (poll(&pfd, 1, 10'000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    size_t colon = line.rfind(':');
    if (line.rfind("listening on", 0) == 0 && colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
  }
  ~ServiceProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // 0 when the service did not start.
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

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
