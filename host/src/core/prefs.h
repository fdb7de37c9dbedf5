#pragma once
// The four preferences the host itself needs; the page owns them and pushes
// them on load and on every change.
#include <mutex>
#include <string_view>

#include "core/counter.h"
#include "core/platform.h"
#include "core/result.h"

namespace cm {

struct Prefs {
  bool hideFullscreen = true;
  bool autostart = false;
  bool paused = false;
  bool clickThrough = false;
};

// Decodes a JSON object; missing keys read as false, other keys are ignored,
// a non-boolean value or a text that is not an object is an error.
Result<Prefs> decodePrefs(std::string_view text);

class PrefsStore {
 public:
  PrefsStore(Counter& counter, Platform& platform);

  // Applies a prefs text (UI thread): pause follows on every call, autostart
  // on the first call and when it changes, the overlay's click-through when
  // it changes.
  Status set(std::string_view text);
  Prefs current() const;

 private:
  Counter& counter_;
  Platform& platform_;
  mutable std::mutex mu_;
  Prefs p_;
  bool pushed_ = false;  // a prefs text was applied in this run
};

}  // namespace cm
