#pragma once
// save.json in the data folder: loading, validating and writing the page's
// save envelope. Each write runs on a task of its own, one at a time; the text
// of the latest save() call is the one that stays in save.json.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/result.h"

namespace cm {

inline constexpr std::size_t kMaxSaveBytes = 4194304;

// Accepts a text of at most kMaxSaveBytes that is one well-formed JSON value;
// otherwise the error "invalid save".
Status validateSave(std::string_view text);

class SaveStore {
 public:
  SaveStore(std::filesystem::path dir, Log& log);
  // Waits for the write tasks still running.
  ~SaveStore();
  SaveStore(const SaveStore&) = delete;
  SaveStore& operator=(const SaveStore&) = delete;

  // The whole save.json; an empty text when there is none yet; an error when
  // the file exists but cannot be read.
  Result<std::string> load() const;
  // Validates the text and starts its write task; returns at once.
  Status save(std::string text);
  // Moves save.json aside as save.rejected-<stamp>.json (a number added when
  // that name is taken), so that a save the page could not use is never
  // overwritten by a new game. Returns the new file name, or an empty text
  // when there is no save.json.
  Result<std::string> setAside(std::string_view stamp);
  // Blocks until every write task started so far has finished.
  void waitIdle();

  std::filesystem::path savePath() const;

 private:
  void write(std::uint64_t seq, const std::string& text);
  void backupIfDue(const std::filesystem::path& path);

  std::filesystem::path dir_;
  Log& log_;
  std::mutex saveMu_;               // one write at a time
  std::uint64_t lastWritten_ = 0;   // sequence number of the text in save.json; under saveMu_
  std::mutex tasksMu_;
  std::condition_variable tasksDone_;
  std::uint64_t nextSeq_ = 0;       // under tasksMu_
  int running_ = 0;                 // under tasksMu_
};

}  // namespace cm
