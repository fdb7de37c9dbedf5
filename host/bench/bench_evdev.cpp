// The evdev backend: the reading thread's share of a core under a replayed
// 8000 Hz mouse (each report a REL_X, REL_Y, SYN_REPORT frame), and how soon a
// device that appears while the thread runs is counted. Runs over a fake
// tree of FIFOs, as the real thread does under CLACKMOOR_EVDEV_DIR.
//   bench_evdev [seconds]
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "../tests/core/temp_dir.h"
#include "../tests/support/fake_input_tree.h"
#include "platform/linux/evdev_reader.h"

using namespace cm;
using Clock = std::chrono::steady_clock;

namespace {

double threadCpuSeconds(pthread_t thread) {
  clockid_t clock;
  timespec t{};
  if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Waits until the counter holds at least one key; the time it took.
double msUntilCounted(Counter& counter, Clock::time_point since) {
  for (;;) {
    if (counter.take(96).keys > 0) return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (Clock::now() - since > std::chrono::seconds(5)) return -1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 5;
  test::TempDir dir;
  test::FakeInputTree tree(dir.path());
  tree.add("event0", test::mouseCaps());
  tree.add("event1", test::keyboardCaps());

  Counter counter;
  EvdevFeed feed(counter, 96);
  auto* reader = new EvdevReader({tree.devices(), tree.sysfs()}, {}, feed);  // runs until the process ends
  reader->start();
  std::atomic<bool> running{false};
  std::thread readerThread([reader, &running] {
    running = true;
    reader->run();
  });
  pthread_t readerHandle = readerThread.native_handle();
  readerThread.detach();
  while (!running) std::this_thread::yield();

  // The mouse: 8 reports every millisecond, written on time.
  constexpr int kReportsPerMs = 8;
  std::vector<input_event> batch;
  for (int i = 0; i < kReportsPerMs; ++i) {
    batch.push_back(test::inputEvent(EV_REL, REL_X, 3));
    batch.push_back(test::inputEvent(EV_REL, REL_Y, 4));
    batch.push_back(test::syn());
  }
  counter.take(96);
  double cpuBefore = threadCpuSeconds(readerHandle);
  auto start = Clock::now();
  long reports = 0;
  auto next = start;
  while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
    tree.send("event0", batch);
    reports += kReportsPerMs;
    next += std::chrono::milliseconds(1);
    std::this_thread::sleep_until(next);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = threadCpuSeconds(readerHandle) - cpuBefore;
  Counts counts = counter.take(96);
  double expected = reports * 5 / 1000.0 * 0.0254;  // 5 counts a report, 1000 counts an inch
  std::printf("8000 Hz mouse replayed: %ld reports (%ld input_event records, %.0f records/s) in %.1f s\n", reports,
              reports * 3, reports * 3 / wall, wall);
  std::printf("  reading thread: %.3f s of CPU = %.2f %% of one core (goal: under 1 %%)\n", cpu, 100 * cpu / wall);
  std::printf("  travel counted %.4f m of %.4f m written (%.2f %%)\n", counts.metres, expected,
              100 * counts.metres / expected);

  // Devices that appear while the thread runs.
  std::vector<double> delays;
  for (int i = 0; i < 20; ++i) {
    std::string name = "event" + std::to_string(10 + i);
    auto since = Clock::now();
    tree.add(name, test::keyboardCaps());
    tree.send(name, {test::inputEvent(EV_KEY, KEY_A, 1), test::syn(), test::inputEvent(EV_KEY, KEY_A, 0), test::syn()});
    delays.push_back(msUntilCounted(counter, since));
  }
  std::sort(delays.begin(), delays.end());
  std::printf("a keyboard added while running, counted after: median %.2f ms, max %.2f ms of 20 (goal: within 2 s)\n",
              delays[delays.size() / 2], delays.back());
  std::fflush(stdout);
  std::_Exit(0);
}
