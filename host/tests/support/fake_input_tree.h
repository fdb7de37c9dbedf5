#pragma once
// A device folder of FIFOs and a sysfs tree beside it, as the evdev backend
// reads them through CLACKMOOR_EVDEV_DIR and CLACKMOOR_SYSFS_INPUT; each
// device's FIFO carries recorded `struct input_event` records.
#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace cm::test {

// A sysfs capability bitmap with these bits: hex words, most significant first.
inline std::string sysfsBits(std::initializer_list<unsigned> bits) {
  std::vector<unsigned long long> words(1, 0);
  for (unsigned bit : bits) {
    if (bit / 64 >= words.size()) words.resize(bit / 64 + 1, 0);
    words[bit / 64] |= 1ULL << (bit % 64);
  }
  std::string text;
  char word[20];
  for (auto it = words.rbegin(); it != words.rend(); ++it) {
    std::snprintf(word, sizeof word, "%llx", *it);
    text += (text.empty() ? "" : " ") + std::string(word);
  }
  return text;
}

struct FakeCaps {
  std::string ev, key, rel, abs;
};

inline FakeCaps keyboardCaps() {
  std::initializer_list<unsigned> keys = {KEY_ESC, KEY_Q, KEY_W, KEY_E, KEY_A, KEY_S, KEY_D, KEY_F, KEY_H,
                                          KEY_Z,   KEY_X, KEY_C, KEY_V, KEY_LEFTCTRL, KEY_LEFTALT, KEY_SPACE};
  return {sysfsBits({EV_SYN, EV_KEY, EV_MSC, EV_LED, EV_REP}), sysfsBits(keys), "0", "0"};
}
inline FakeCaps mouseCaps() {
  return {sysfsBits({EV_SYN, EV_KEY, EV_REL}),
          sysfsBits({BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA}),
          sysfsBits({REL_X, REL_Y, REL_WHEEL, REL_HWHEEL}), "0"};
}
inline FakeCaps touchpadCaps() {
  return {sysfsBits({EV_SYN, EV_KEY, EV_ABS}), sysfsBits({BTN_LEFT, BTN_TOOL_FINGER, BTN_TOUCH}), "0",
          sysfsBits({ABS_X, ABS_Y, ABS_PRESSURE})};
}
inline FakeCaps powerButtonCaps() { return {sysfsBits({EV_SYN, EV_KEY}), sysfsBits({KEY_POWER}), "0", "0"}; }

inline input_event inputEvent(unsigned short type, unsigned short code, int value) {
  input_event e{};
  e.type = type;
  e.code = code;
  e.value = value;
  return e;
}
inline input_event syn() { return inputEvent(EV_SYN, SYN_REPORT, 0); }

class FakeInputTree {
 public:
  explicit FakeInputTree(const std::filesystem::path& root) : devices_(root / "dev"), sysfs_(root / "sys") {
    std::filesystem::create_directories(devices_);
    std::filesystem::create_directories(sysfs_);
  }
  ~FakeInputTree() {
    for (auto& [name, fd] : writers_) ::close(fd);
  }

  const std::filesystem::path& devices() const { return devices_; }
  const std::filesystem::path& sysfs() const { return sysfs_; }

  // Adds eventN: its sysfs entry first (as the kernel does), then the FIFO,
  // held open for writing. A virtual device's sysfs entry lies under
  // devices/virtual, as uinput's do.
  void add(const std::string& name, const FakeCaps& caps, bool isVirtual = false) {
    std::filesystem::path device =
        sysfs_ / "devices" / (isVirtual ? "virtual/input" : "platform/i8042/serio0/input") / ("input-" + name);
    std::filesystem::create_directories(device / "capabilities");
    write(device / "name", "fake " + name);
    write(device / "capabilities" / "ev", caps.ev);
    write(device / "capabilities" / "key", caps.key);
    write(device / "capabilities" / "rel", caps.rel);
    write(device / "capabilities" / "abs", caps.abs);
    std::filesystem::create_directories(sysfs_ / name);
    std::filesystem::create_directory_symlink(device, sysfs_ / name / "device");
    std::filesystem::path node = devices_ / name;
    ::mkfifo(node.c_str(), 0600);
    // Read and write: the FIFO never blocks nor reads as ended while the test runs.
    writers_[name] = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }

  // Ends the stream (the reader sees the end) and removes the node.
  void remove(const std::string& name) {
    std::filesystem::remove(devices_ / name);
    ::close(writers_[name]);
    writers_.erase(name);
  }

  void send(const std::string& name, const std::vector<input_event>& events) {
    sendBytes(name, events.data(), events.size() * sizeof(input_event));
  }
  void sendBytes(const std::string& name, const void* bytes, std::size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
      ssize_t n = ::write(writers_.at(name), p, size);
      if (n <= 0) return;
      p += n;
      size -= static_cast<std::size_t>(n);
    }
  }

 private:
  static void write(const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

  std::filesystem::path devices_, sysfs_;
  std::map<std::string, int> writers_;
};

}  // namespace cm::test
