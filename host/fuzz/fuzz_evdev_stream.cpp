// A device's byte stream in pieces of any size, through the decoder into the
// counter: nothing may crash, and whatever it counts stays in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/linux/evdev_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  cm::Counter counter;
  cm::EvdevFeed feed(counter, 96);
  cm::Resolution resolution{1000, 20 * 25.4, 20 * 25.4};
  cm::EvdevDecoder decoder(feed, cm::Source::Device, resolution);
  // The first byte cuts the rest into reads of that many bytes (1 to 256).
  std::size_t piece = std::size_t{data[0]} + 1;
  for (std::size_t at = 1; at < size; at += piece) {
    std::size_t n = size - at < piece ? size - at : piece;
    decoder.feed(data + at, n);
  }
  decoder.resync(nullptr);
  for (int vk = 0; vk < 256; ++vk) {
    if (feed.isKeyDown(static_cast<std::uint8_t>(vk))) std::abort();  // all keys let go after the resync
  }
  cm::Counts counts = counter.take(96);
  if (counts.keys < 0 || counts.clicks < 0 || !(counts.metres >= 0)) std::abort();
  return 0;
}
