#include "request_limits.h"

#include <array>
#include <cstdio>

#include "rate_limiter.h"

namespace board {

namespace {

constexpr int kKinds = 5;

class LocalLimits : public Limits {
 public:
  LocalLimits()
      : buckets_{RateLimiter(rateOf(Limit::keyReports).perSecond, rateOf(Limit::keyReports).burst),
                 RateLimiter(rateOf(Limit::addressReports).perSecond, rateOf(Limit::addressReports).burst),
                 RateLimiter(rateOf(Limit::addressNewKeys).perSecond, rateOf(Limit::addressNewKeys).burst),
                 RateLimiter(rateOf(Limit::addressDeletes).perSecond, rateOf(Limit::addressDeletes).burst),
                 RateLimiter(rateOf(Limit::addressBoards).perSecond, rateOf(Limit::addressBoards).burst)} {}

  bool take(Limit which, const std::string& name) override {
    return buckets_[static_cast<int>(which)].take(name, RateLimiter::Clock::now());
  }
  bool has(Limit which, const std::string& name) override {
    return buckets_[static_cast<int>(which)].has(name, RateLimiter::Clock::now());
  }

 private:
  std::array<RateLimiter, kKinds> buckets_;
};

// One row per bucket; the database's clock, so that processes on machines
// whose clocks differ still agree. A bucket is read and written under its
// row lock, so concurrent requests from any process each take their own token.
constexpr const char* kSharedSchema[] = {
    "CREATE TABLE IF NOT EXISTS rate_buckets (name TEXT PRIMARY KEY, tokens DOUBLE PRECISION NOT NULL,"
    " at BIGINT NOT NULL, full_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS rate_buckets_full ON rate_buckets (full_at)",
    R"(CREATE OR REPLACE FUNCTION rate_take(k TEXT, rate DOUBLE PRECISION, burst DOUBLE PRECISION, take BOOLEAN)
RETURNS BOOLEAN LANGUAGE plpgsql AS $$
DECLARE
  now_ms BIGINT := floor(extract(epoch FROM clock_timestamp()) * 1000);
  avail DOUBLE PRECISION;
BEGIN
  INSERT INTO rate_buckets (name, tokens, at, full_at) VALUES (k, burst, now_ms, now_ms)
    ON CONFLICT (name) DO NOTHING;
  SELECT LEAST(burst, tokens + GREATEST(0, now_ms - at) * rate / 1000) INTO avail
    FROM rate_buckets WHERE name = k FOR UPDATE;
  IF avail < 1 THEN RETURN FALSE; END IF;
  IF take THEN
    UPDATE rate_buckets SET tokens = avail - 1, at = now_ms,
      full_at = now_ms + ceil((burst - avail + 1) * 1000 / rate)::BIGINT WHERE name = k;
  END IF;
  RETURN TRUE;
END $$)",
};

class SharedLimits : public Limits {
 public:
  explicit SharedLimits(Db& db) : db_(db) {}

  bool take(Limit which, const std::string& name) override { return ask(which, name, true); }
  bool has(Limit which, const std::string& name) override { return ask(which, name, false); }
  void prune() override {
    db_.session()->run("DELETE FROM rate_buckets WHERE full_at < floor(extract(epoch FROM clock_timestamp()) * 1000)");
  }

 private:
  // A database that fails lets the request through: the store's own answer
  // then tells the client, and a limit never refuses a request by mistake.
  bool ask(Limit which, const std::string& name, bool take) {
    Rate r = rateOf(which);
    Rows rows = db_.session()->run("SELECT rate_take(?, ?::float8, ?::float8, ?::boolean)",
                                   {std::to_string(static_cast<int>(which)) + ":" + name, number(r.perSecond),
                                    number(r.burst), std::string(take ? "true" : "false")});
    return !rows.ok || rows.rows.empty() || rows.rows[0].empty() || rows.rows[0][0] == "t";
  }

  static std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
  }

  Db& db_;
};

}  // namespace

Rate rateOf(Limit which) {
  switch (which) {
    case Limit::keyReports: return {1.0 / 60, 3};  // about one a minute
    case Limit::addressReports: return {2, 120};
    case Limit::addressNewKeys: return {20.0 / 3600, 20};
    case Limit::addressDeletes: return {10.0 / 3600, 10};
    case Limit::addressBoards: return {5, 100};
  }
  return {1, 1};
}

std::unique_ptr<Limits> localLimits() { return std::make_unique<LocalLimits>(); }

std::unique_ptr<Limits> sharedLimits(Db& db, std::string& error) {
  auto s = db.session();
  // Processes starting together take turns at making the table.
  bool ok = s->begin() && s->lock("schema");
  for (const char* sql : kSharedSchema) {
    if (!ok) break;
    Rows rows = s->run(sql);
    ok = rows.ok;
    if (!ok) error = rows.error;
  }
  if (ok && s->commit()) return std::make_unique<SharedLimits>(db);
  s->rollback();
  if (error.empty()) error = "cannot make the rate limits' table";
  return nullptr;
}

}  // namespace board
