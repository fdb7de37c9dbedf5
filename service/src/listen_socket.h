#pragma once
// The service's listening socket.
#include <string>

namespace board {

// A socket listening on host:port with a deep backlog, so that a crowd
// arriving at once is not dropped; -1 with an error text.
int listenOn(const std::string& host, int port, std::string& error);
// The port a socket is bound to, or -1.
int boundPort(int fd);

}  // namespace board
