#pragma once
// One request to the leaderboard service, on the calling thread.
#include <chrono>
#include <string>

#include "core/board_address.h"

namespace cm {

struct BoardRequest {
  std::string method;  // "GET" or "POST"
  std::string path;
  std::string body;
};

struct BoardReply {
  int status = 0;  // 0: no answer
  std::string body;
  std::string error;  // why there was no answer
};

struct BoardHttpSettings {
  std::chrono::milliseconds deadline{10'000};  // connection, sending and the whole answer
  size_t bodyCap = 256 * 1024;                 // the rest of a longer answer is dropped
  std::string caFile;                          // empty: the system's certificates
};

// Sends the request with a client of its own: certificate and host checked,
// no redirects followed, given up at the deadline however slowly the service
// answers.
BoardReply sendBoardRequest(const BoardAddress& to, const BoardRequest& req, const BoardHttpSettings& settings);

}  // namespace cm
