#pragma once
// save.json in the data folder: loading, validating and writing the page's
// save envelope. Each write runs on a task of its own, one at a time; the text
// of the latest save() call is the one that stays in save.json.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/result.h"

namespace cm {

inline constexpr std::size_t kMaxSaveBytes = 4194304;
// Deeper saves are refused: the page's JSON writer runs out of stack long
// before the reader does, and a game state nests a few levels only.
inline constexpr std::size_t kMaxSaveDepth = 1000;

// Accepts a text of at most kMaxSaveBytes that is one well-formed JSON value
// nested at most kMaxSaveDepth deep; otherwise the error "invalid save".
Status validateSave(std::string_view text);

// Why a text cannot be saved ("" when it can), for the log and the player.
std::string saveRefusal(std::string_view text);

// Local date and time as YYYYMMDD-HHMMSS, for the names of set-aside saves.
std::string saveStamp();

// Told when saving starts failing (ok false, with the reason) and when it
// works again (ok true); never twice in a row with the same ok.
using SaveHealthFn = std::function<void(bool ok, const std::string& reason)>;

class SaveStore {
 public:
  SaveStore(std::filesystem::path dir, Log& log);
  // Waits for the write tasks still running.
  ~SaveStore();
  SaveStore(const SaveStore&) = delete;
  SaveStore& operator=(const SaveStore&) = delete;

  // Set before the first save; called from the save tasks or from save().
  void onHealthChange(SaveHealthFn fn);

  // The whole save.json; an empty text when there is none yet. A leading
  // byte-order mark is dropped and numbers beyond a double's range read as 0
  // (both logged). A save.json that cannot be handed to the page (not a
  // regular file, unreadable, over the size limit, not UTF-8, nested too
  // deep) is an error with the reason; it is then kept: the next write sets
  // it aside first unless setAside() already did.
  Result<std::string> load();
  // Validates the text and starts its write task; returns at once. A refused
  // text is logged with its reason. When save.json is a link, the file it
  // links to is replaced.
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
  Status writeLocked(const std::string& text);
  Result<std::string> setAsideLocked(std::string_view stamp);
  void backupIfDue(const std::filesystem::path& path);
  void report(std::uint64_t seq, bool ok, const std::string& reason);

  std::filesystem::path dir_;
  Log& log_;
  std::mutex saveMu_;               // one write at a time
  std::uint64_t lastWritten_ = 0;   // sequence number of the text in save.json; under saveMu_
  bool keepOnDisk_ = false;         // save.json could not be loaded; under saveMu_
  std::mutex tasksMu_;
  std::condition_variable tasksDone_;
  std::uint64_t nextSeq_ = 0;       // under tasksMu_
  int running_ = 0;                 // under tasksMu_
  std::mutex healthMu_;
  SaveHealthFn onHealth_;           // under healthMu_
  bool healthy_ = true;             // under healthMu_
  std::uint64_t reportedSeq_ = 0;   // newest outcome reported; under healthMu_
};

}  // namespace cm
