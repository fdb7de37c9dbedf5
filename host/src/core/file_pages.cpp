#include "core/file_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace cm {

std::vector<PageSpan> wholePagesOf(std::span<const WebFile> tree, std::size_t pageSize) {
  std::vector<PageSpan> copies;
  for (const WebFile& file : tree) {
    for (std::string_view bytes : {file.bytes, file.gzip}) {
      if (bytes.empty()) continue;
      auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
      copies.push_back({begin, begin + bytes.size()});
    }
  }
  std::sort(copies.begin(), copies.end(), [](PageSpan a, PageSpan b) { return a.begin < b.begin; });
  std::vector<PageSpan> runs;
  for (PageSpan copy : copies) {
    if (!runs.empty() && copy.begin <= runs.back().end + kFilePadding) {
      runs.back().end = std::max(runs.back().end, copy.end);
    } else {
      runs.push_back(copy);
    }
  }
  std::vector<PageSpan> pages;
  for (PageSpan run : runs) {
    std::uintptr_t first = (run.begin + pageSize - 1) / pageSize * pageSize;
    std::uintptr_t last = run.end / pageSize * pageSize;
    if (first < last) pages.push_back({first, last});
  }
  return pages;
}

std::size_t systemPageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

void dropResidentCopy(std::span<const PageSpan> spans) {
  // MADV_DONTNEED on a read-only mapping of a file only unmaps its pages; the
  // page cache keeps them and the next read maps them back. (posix_madvise's
  // POSIX_MADV_DONTNEED does nothing on Linux.)
  for (PageSpan span : spans) {
    (void)::madvise(reinterpret_cast<void*>(span.begin), span.end - span.begin, MADV_DONTNEED);
  }
}

}  // namespace cm
