#pragma once
// The three endpoints over HTTP or HTTPS, with the limits that protect them.
#include <memory>
#include <string>

#include "options.h"
#include "store.h"

namespace httplib {
class Server;
}

namespace board {

class BoardServer {
 public:
  BoardServer(Store& store, const Options& options);
  ~BoardServer();

  // Binds the address; the port taken, or -1 with an error text.
  int bind(std::string& error);
  // Serves until stop(); call after bind.
  void run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace board
