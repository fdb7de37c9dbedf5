#pragma once
// The service's request limits: a token bucket per key or address for each
// kind of request. In this process's memory for SQLite; in the database for
// PostgreSQL, so that every process behind a load balancer draws on the same
// buckets and a client gets the same limits from two processes as from one.
#include <memory>
#include <string>

#include "db.h"

namespace board {

enum class Limit { keyReports, addressReports, addressNewKeys, addressDeletes, addressBoards };

struct Rate {
  double perSecond, burst;
};

Rate rateOf(Limit which);

class Limits {
 public:
  virtual ~Limits() = default;
  // Takes one token; false when the bucket is empty.
  virtual bool take(Limit which, const std::string& name) = 0;
  // True when a token is there, without taking it.
  virtual bool has(Limit which, const std::string& name) = 0;
  // Forgets buckets that have filled up again.
  virtual void prune() {}
};

std::unique_ptr<Limits> localLimits();
// Makes the buckets' table and function when missing; null with an error text.
std::unique_ptr<Limits> sharedLimits(Db& db, std::string& error);

}  // namespace board
