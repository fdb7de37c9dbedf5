#pragma once
// One running instance per user: a later start asks the running one to show
// its big window and ends.
#include <functional>
#include <memory>
#include <string>

namespace cm {

enum class Claim {
  Only,        // this process is the only instance; keep the lock
  HandedOver,  // another instance runs and was told to show itself
  Failed,      // the instance lock could not be set up (see error)
};

class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // Starts answering later instances. onShow runs on a thread of the lock for
  // every "show" request and must only hand work to the UI thread. Requests
  // made before listen() wait and are answered then.
  virtual void listen(std::function<void()> onShow) = 0;
};

struct InstanceClaim {
  Claim claim = Claim::Failed;
  std::unique_ptr<InstanceLock> lock;  // set for Claim::Only
  std::string error;                   // set for Claim::Failed
};

// name is "Clackmoor", or "Clackmoor-Test" in a test build. The lock and the
// socket live in the user's runtime folder; without one, in the folder
// fallbackDir (inside the user's own data folder), made private if needed.
InstanceClaim claimInstance(const std::string& name, const std::string& fallbackDir);

}  // namespace cm
