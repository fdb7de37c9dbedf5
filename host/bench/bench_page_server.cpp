// Page server round trip on loopback over one kept-alive connection, as the
// web view loads the page files.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/page_server.h"

using namespace cm;
using Clock = std::chrono::steady_clock;

int main() {
  auto started = PageServer::start(embeddedWebTree());
  if (!started) {
    std::printf("page server: %s\n", started.error().message.c_str());
    return 1;
  }
  std::string address = started.value()->address();
  int port = std::stoi(address.substr(address.rfind(':') + 1));
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);

  std::string target(embeddedWebTree().empty() ? std::string_view("/missing") : embeddedWebTree()[0].path);
  std::vector<double> micros;
  std::size_t bytes = 0;
  for (int i = 0; i < 3000; ++i) {
    auto start = Clock::now();
    auto res = client.Get(target.c_str());
    auto end = Clock::now();
    if (!res) {
      std::printf("page server: request failed\n");
      return 1;
    }
    bytes = res->body.size();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("page server: GET %s (%zu bytes) round trip %.0f us median, %.0f us p99 over %zu requests\n",
              target.c_str(), bytes, micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.size());

  std::vector<double> small;
  for (int i = 0; i < 3000; ++i) {
    auto start = Clock::now();
    auto res = client.Get("/missing.txt");
    small.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (!res) return 1;
  }
  std::sort(small.begin(), small.end());
  std::printf("page server: a 404 round trip %.0f us median, %.0f us p99\n", small[small.size() / 2],
              small[small.size() * 99 / 100]);
  return 0;
}
