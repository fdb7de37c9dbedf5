// A 1 MiB save: how long the save call takes (validation and starting the
// task), and how long until the text is on disk (temp file, fsync, rename,
// folder fsync). Writes below the folder given as argument (default: the
// current folder, which should be on a real disk, not tmpfs).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/save_store.h"

using namespace cm;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A save envelope of about n bytes with the shape of a real one.
std::string envelope(std::size_t n, int round) {
  std::string text = R"({"state":{"v":2,"round":)" + std::to_string(round) + R"(,"items":[)";
  for (int i = 0; text.size() + 80 < n; ++i) {
    if (i) text += ',';
    text += R"({"id":)" + std::to_string(i) + R"(,"name":"item","level":3,"flags":[true,false]})";
  }
  text += R"(]},"log":[],"extra":{}})";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path base = argc > 1 ? argv[1] : std::filesystem::current_path();
  std::filesystem::path dir = base / "bench-save";
  std::filesystem::create_directories(dir);
  Log log;
  log.open(dir / "clackmoor.log");
  SaveStore store(dir, log);

  std::vector<double> callMs, writtenMs;
  for (int round = 0; round < 30; ++round) {
    std::string text = envelope(1 << 20, round);
    auto start = Clock::now();
    Status started = store.save(std::move(text));
    auto returned = Clock::now();
    store.waitIdle();
    auto written = Clock::now();
    if (!started) {
      std::printf("save failed: %s\n", started.error().message.c_str());
      return 1;
    }
    callMs.push_back(ms(returned - start));
    writtenMs.push_back(ms(written - start));
  }
  std::printf("save 1 MiB in %s: the call returns after %.2f ms (median; JSON check included)\n",
              dir.c_str(), median(callMs));
  std::printf("save 1 MiB: on disk after %.2f ms median, %.2f ms worst (goal under 20 ms)\n", median(writtenMs),
              *std::max_element(writtenMs.begin(), writtenMs.end()));
  std::filesystem::remove_all(dir);
  return 0;
}
