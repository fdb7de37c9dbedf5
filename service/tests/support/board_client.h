#pragma once
// Requests to the service under test, and report bodies to send.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "iso_week.h"

namespace board::test {

using nlohmann::json;

inline std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The i-th test key: 32 lower-case hex digits.
inline std::string testKey(int i, int salt = 0) {
  char out[33];
  std::snprintf(out, sizeof out, "%016x%016x", salt, i);
  return out;
}

// A report the game could send: made an hour ago, this week.
inline json goodReport(const std::string& key, const std::string& name = "Ann") {
  std::int64_t now = nowMs();
  return json{{"key", key},
              {"name", name},
              {"tier", 2},
              {"maxWave", 12},
              {"fame", 3},
              {"prestiges", 1},
              {"actions", 5000},
              {"week", {{"id", isoWeekId(now)}, {"actions", 4000}, {"bosses", 2}}},
              {"relics", 4},
              {"ach", {"wave-1", "boss-1"}},
              {"version", "2"},
              {"created", now - 3'600'000}};
}

struct Reply {
  int status = 0;
  std::string body;
  httplib::Headers headers;
};

inline Reply toReply(const httplib::Result& r) {
  if (!r) return Reply{0, httplib::to_string(r.error()), {}};
  return Reply{r->status, r->body, r->headers};
}

inline Reply post(httplib::Client& c, const std::string& path, const std::string& body,
                  const std::string& type = "application/json") {
  return toReply(c.Post(path, body, type));
}

inline Reply report(httplib::Client& c, const json& body) { return post(c, "/report", body.dump()); }
inline Reply del(httplib::Client& c, const std::string& key) {
  return post(c, "/delete", json{{"key", key}}.dump());
}
inline json board(httplib::Client& c) {
  auto r = c.Get("/board");
  return r && r->status == 200 ? json::parse(r->body, nullptr, false) : json();
}

}  // namespace board::test
