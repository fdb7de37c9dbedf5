#pragma once
// The leaderboard service's base address: https, or plain http to this
// machine only (for tests).
#include <string>
#include <string_view>

#include "core/result.h"

namespace cm {

struct BoardAddress {
  bool https = true;
  std::string host;
  int port = 443;
  std::string prefix;  // path before "/board", without a trailing slash
};

Result<BoardAddress> parseBoardAddress(std::string_view text);

// The address from CLACKMOOR_BOARD_URL when set, else the one the program was built with.
std::string boardAddressSetting();

}  // namespace cm
