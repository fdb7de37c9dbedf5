#include "core/file_pages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace cm {
namespace {

// A copy at a made-up address: wholePagesOf only looks at where bytes lie.
std::string_view at(std::uintptr_t begin, std::uintptr_t end) {
  return {reinterpret_cast<const char*>(begin), end - begin};
}

struct PagesCase {
  const char* what;
  std::vector<WebFile> tree;
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> pages;
};

TEST(FilePages, KeepOnlyWholePagesInsideRunsOfCopies) {
  const std::vector<PagesCase> cases = {
      {"one file, cut to the pages it covers", {{"/a", at(0x10010, 0x13010)}}, {{0x11000, 0x13000}}},
      {"a file inside one page", {{"/a", at(0x10010, 0x10f00)}}, {}},
      {"neighbours a padding apart merge", {{"/a", at(0x10010, 0x12000)}, {"/b", at(0x12020, 0x14008)}},
       {{0x11000, 0x14000}}},
      {"a wider gap keeps the runs apart", {{"/a", at(0x10000, 0x12000)}, {"/b", at(0x12100, 0x15000)}},
       {{0x10000, 0x12000}, {0x13000, 0x15000}}},
      {"gzip copies count, in any order",
       {{"/b", at(0x30000, 0x30800), at(0x21010, 0x23000)}, {"/a", at(0x20000, 0x21000)}},
       {{0x20000, 0x23000}}},
      {"no copies, no pages", {{"/a", {}}}, {}},
  };
  for (const PagesCase& c : cases) {
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> got;
    for (PageSpan span : wholePagesOf(c.tree, 0x1000)) got.push_back({span.begin, span.end});
    EXPECT_EQ(got, c.pages) << c.what;
  }
}

// Whether this process has the page at address mapped in memory right now.
bool resident(std::uintptr_t address) {
  int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  std::uint64_t entry = 0;
  auto offset = static_cast<off_t>(address / systemPageSize() * sizeof entry);
  bool read = ::pread(fd, &entry, sizeof entry, offset) == sizeof entry;
  ::close(fd);
  return !read || (entry >> 63) != 0;
}

std::uint64_t checksum(std::span<const WebFile> tree) {
  std::uint64_t sum = 1469598103934665603ull;
  for (const WebFile& file : tree) {
    for (std::string_view bytes : {file.bytes, file.gzip}) {
      for (char c : bytes) sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
  }
  return sum;
}

TEST(FilePages, TheEmbeddedFilesLeaveMemoryAndReadTheSameAfterwards) {
  auto tree = embeddedWebTree();
  std::size_t total = 0;
  for (const WebFile& file : tree) total += file.bytes.size() + file.gzip.size();
  std::uint64_t before = checksum(tree);

  std::vector<PageSpan> pages = wholePagesOf(tree, systemPageSize());
  std::size_t covered = 0;
  for (PageSpan span : pages) covered += span.end - span.begin;
  // The copies lie together, so nearly all of their bytes are in whole pages.
  EXPECT_GT(covered, total * 9 / 10) << pages.size() << " runs";

  ASSERT_FALSE(pages.empty());
  ASSERT_TRUE(resident(pages.front().begin));  // checksum just read it
  dropResidentCopy(pages);
  EXPECT_FALSE(resident(pages.front().begin));
  EXPECT_FALSE(resident(pages.back().end - 1));
  EXPECT_EQ(checksum(tree), before);
}

}  // namespace
}  // namespace cm
