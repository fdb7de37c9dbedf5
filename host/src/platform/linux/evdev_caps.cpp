#include "platform/linux/evdev_caps.h"

#include <linux/input.h>
#include <sys/ioctl.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace cm {

namespace {

constexpr unsigned kLetterKeys[] = {KEY_Q, KEY_A, KEY_Z, KEY_E, KEY_F, KEY_H};

std::optional<std::string> readSmall(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string text;
  std::getline(in, text);
  return text;
}

template <std::size_t Bits>
Bitmap readBits(int fd, unsigned type) {
  unsigned char bytes[(Bits + 7) / 8] = {};
  if (ioctl(fd, EVIOCGBIT(type, sizeof bytes), bytes) < 0) return {};
  return Bitmap::fromBytes(bytes, sizeof bytes);
}

}  // namespace

void Bitmap::set(unsigned bit) {
  if (bit / 64 >= words_.size()) words_.resize(bit / 64 + 1, 0);
  words_[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

std::optional<Bitmap> Bitmap::fromSysfs(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::uint64_t> words;
  std::string word;
  while (in >> word) {
    if (word.size() > 16) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    words.push_back(value);
  }
  if (words.empty()) return std::nullopt;
  Bitmap map;
  map.words_.assign(words.rbegin(), words.rend());
  return map;
}

Bitmap Bitmap::fromBytes(const unsigned char* bytes, std::size_t size) {
  Bitmap map;
  for (std::size_t i = 0; i < size; ++i) {
    for (unsigned b = 0; b < 8; ++b) {
      if ((bytes[i] >> b) & 1) map.set(static_cast<unsigned>(i * 8 + b));
    }
  }
  return map;
}

unsigned kindsOf(const DeviceCaps& caps) {
  unsigned kinds = 0;
  if (caps.ev.has(EV_KEY)) {
    unsigned letters = 0;
    for (unsigned key : kLetterKeys) letters += caps.key.has(key);
    if (letters == std::size(kLetterKeys)) kinds |= kKeyboard;
  }
  if (caps.ev.has(EV_REL) && caps.rel.has(REL_X) && caps.rel.has(REL_Y) && caps.key.has(BTN_LEFT)) kinds |= kMouse;
  if (caps.ev.has(EV_ABS) && caps.abs.has(ABS_X) && caps.abs.has(ABS_Y) &&
      (caps.key.has(BTN_TOOL_FINGER) || caps.key.has(BTN_TOUCH))) {
    kinds |= kTouchpad;
  }
  return kinds;
}

std::optional<DeviceCaps> capsFromDevice(int fd) {
  unsigned char ev[4] = {};
  if (ioctl(fd, EVIOCGBIT(0, sizeof ev), ev) < 0) return std::nullopt;
  DeviceCaps caps;
  caps.ev = Bitmap::fromBytes(ev, sizeof ev);
  caps.key = readBits<KEY_MAX + 1>(fd, EV_KEY);
  caps.rel = readBits<REL_MAX + 1>(fd, EV_REL);
  caps.abs = readBits<ABS_MAX + 1>(fd, EV_ABS);
  return caps;
}

std::optional<DeviceCaps> capsFromSysfs(const std::filesystem::path& sysfs, const std::string& event) {
  std::filesystem::path dir = sysfs / event / "device" / "capabilities";
  auto ev = readSmall(dir / "ev");
  if (!ev) return std::nullopt;
  DeviceCaps caps;
  auto parse = [&dir](const char* name, Bitmap& into) {
    auto text = readSmall(dir / name);
    if (!text) return;
    if (auto bits = Bitmap::fromSysfs(*text)) into = *bits;
  };
  auto evBits = Bitmap::fromSysfs(*ev);
  if (!evBits) return std::nullopt;
  caps.ev = *evBits;
  parse("key", caps.key);
  parse("rel", caps.rel);
  parse("abs", caps.abs);
  return caps;
}

bool isVirtualDevice(const std::filesystem::path& sysfs, const std::string& event) {
  std::error_code error;
  std::filesystem::path real = std::filesystem::canonical(sysfs / event / "device", error);
  if (error) return false;
  for (const auto& part : real) {
    if (part == "virtual") return true;
  }
  return false;
}

std::optional<double> parseMouseDpi(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> entries;
  std::string entry;
  while (in >> entry) entries.push_back(entry);
  const std::string* chosen = entries.size() == 1 ? &entries[0] : nullptr;
  for (const std::string& e : entries) {
    if (e.starts_with('*')) chosen = &e;
  }
  if (chosen == nullptr) return std::nullopt;
  std::string_view digits(*chosen);
  if (digits.starts_with('*')) digits.remove_prefix(1);
  digits = digits.substr(0, digits.find('@'));
  unsigned dpi = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), dpi);
  if (error != std::errc{} || end != digits.data() + digits.size() || dpi == 0 || dpi > 100000) return std::nullopt;
  return dpi;
}

}  // namespace cm
