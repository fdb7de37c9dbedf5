#pragma once
// How a request ends: a status and, for a refusal, a short text the player sees.
#include <string>

namespace board {

struct Outcome {
  int status = 200;
  std::string error;

  bool ok() const { return status == 200; }
};

inline Outcome refuse(int status, std::string error) { return Outcome{status, std::move(error)}; }

}  // namespace board
