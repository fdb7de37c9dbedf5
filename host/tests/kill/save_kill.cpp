// Kills a process that writes 1 MiB saves, again and again, at random moments,
// and checks after every kill that save.json and save.json.bak each hold one
// complete save. Prints the rounds run, the files checked and the corrupt ones;
// exits non-zero when any file was corrupt or save.json went missing.
//
//   save_kill [--rounds N] [--dir FOLDER]    (default 60 rounds, a fresh folder)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "core/json_check.h"
#include "core/log.h"
#include "core/save_store.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSaveBytes = 1024 * 1024;

// One save: a counter and padding, 1 MiB of JSON whose end shows it is whole.
std::string saveText(long n) {
  std::string head = "{\"n\":" + std::to_string(n) + ",\"pad\":\"";
  std::string tail = "\",\"end\":true}";
  return head + std::string(kSaveBytes - head.size() - tail.size(), 'a' + n % 26) + tail;
}

// Makes the backup look two days old, so the next write replaces it too.
void ageBackup(const fs::path& dir) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  timespec times[2] = {now, now};
  times[1].tv_sec -= 2 * 86400;
  utimensat(AT_FDCWD, (dir / "save.json.bak").c_str(), times, 0);
}

[[noreturn]] void writeForever(const fs::path& dir) {
  cm::Log log;
  log.open(dir / "clackmoor.log");
  cm::SaveStore store(dir, log);
  for (long n = 1;; ++n) {
    if (n % 2 == 0) ageBackup(dir);
    if (!store.save(saveText(n)).ok()) std::_Exit(3);
    store.waitIdle();
  }
}

// "missing", "ok" or "corrupt".
const char* check(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "missing";
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool whole = text.size() == kSaveBytes && cm::isWellFormedJson(text) && text.ends_with(",\"end\":true}");
  return whole ? "ok" : "corrupt";
}

// Runs a writer until save.json and its backup are both whole and returns how
// long that took: about two saves, the span the kills are spread over. A slow
// disk makes every save slower, so the kills follow.
long long warmUp(const fs::path& dir) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) writeForever(dir);
  auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  while (elapsed() < 60000 && !(std::strcmp(check(dir / "save.json"), "ok") == 0 &&
                                std::strcmp(check(dir / "save.json.bak"), "ok") == 0)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  long long took = elapsed();
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return took < 60000 ? took : -1;
}

}  // namespace

int main(int argc, char** argv) {
  long rounds = 60;
  fs::path dir;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--dir") == 0) dir = argv[i + 1];
  }
  if (dir.empty()) {
    std::string pattern = (fs::temp_directory_path() / "save-kill-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 2;
    dir = pattern;
  }
  fs::create_directories(dir);
  long long span = warmUp(dir);
  if (span < 0) {
    std::fprintf(stderr, "no whole save.json and backup within a minute\n");
    return 2;
  }
  std::mt19937 random(12345);
  std::uniform_int_distribution<long long> delayMs(1, std::max<long long>(span, 20));
  long checked = 0, corrupt = 0, lost = 0;
  for (long round = 0; round < rounds; ++round) {
    pid_t child = ::fork();
    if (child < 0) return 2;
    if (child == 0) writeForever(dir);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (const char* name : {"save.json", "save.json.bak"}) {
      std::string result = check(dir / name);
      if (result == "missing") {
        // save.json, whole since the warm-up, must always be there.
        if (std::strcmp(name, "save.json") == 0) ++lost;
        continue;
      }
      ++checked;
      if (result == "corrupt") {
        ++corrupt;
        std::fprintf(stderr, "round %ld: %s is not one complete save\n", round, name);
      }
    }
  }
  std::printf("kill rounds %ld (kills spread over %lld ms), saves checked %ld, corrupt files %ld, save.json lost %ld\n",
              rounds, span, checked, corrupt, lost);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return corrupt == 0 && lost == 0 ? 0 : 1;
}
