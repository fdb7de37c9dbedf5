#pragma once
// The three endpoints over HTTP or HTTPS, with the limits that protect them.
#include <memory>
#include <string>

#include "request_limits.h"
#include "options.h"
#include "store.h"

namespace board {

class BoardServer {
 public:
  BoardServer(Store& store, Limits& limits, const Options& options);
  ~BoardServer();

  // Listens and starts serving; the port taken, or -1 with an error text.
  int bind(std::string& error);
  // Waits until stop(); call after bind.
  void run();
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace board
