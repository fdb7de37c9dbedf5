#pragma once
// One running instance per user: a later start asks the running one to show
// its big window and ends.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace cm {

enum class Claim {
  Only,        // this process is the only instance; keep the lock
  HandedOver,  // another instance runs and has shown itself
  Failed,      // the instance lock could not be set up (see error)
};

// Tells a later start whether its "show" request was taken (true) or whether
// this instance is ending (false), so that the later start takes over. Any
// thread; calling it more than once does nothing more.
using ShowAnswer = std::function<void(bool shown)>;

class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // Starts answering later instances. onShow runs on a thread of the lock for
  // every "show" request and must only hand work to the UI thread, which
  // answers. Requests made before listen() wait and are answered then.
  virtual void listen(std::function<void(ShowAnswer)> onShow) = 0;
  // The instance is ending: later starts are no longer answered and wait for
  // the lock instead, which they get once this process is gone.
  virtual void stopAnswering() = 0;
};

struct InstanceClaim {
  Claim claim = Claim::Failed;
  std::unique_ptr<InstanceLock> lock;  // set for Claim::Only
  std::string error;                   // set for Claim::Failed
};

// name is "Clackmoor", or "Clackmoor-Test" in a test build. The lock and the
// socket live in the user's runtime folder; without one, in the folder
// fallbackDir (inside the user's own data folder), made private if needed.
// While another instance holds the lock, this asks it to show itself, and
// takes the lock instead when that instance ends meanwhile; it fails only
// when the instance neither answers nor ends for patience.
InstanceClaim claimInstance(const std::string& name, const std::string& fallbackDir,
                            std::chrono::milliseconds patience = std::chrono::seconds(20));

}  // namespace cm
