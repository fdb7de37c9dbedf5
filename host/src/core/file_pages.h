#pragma once
// The memory pages that hold the embedded page files. The files are constant
// data of the program file; once the page has them, the host needs none of
// them in memory, and each answer's pages are read from the program file again
// if it is asked for once more.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/web_tree.h"

namespace cm {

struct PageSpan {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;  // one past the last byte
};

// Constant arrays the compiler lays out one after another lie at most this far
// apart (their alignment padding).
inline constexpr std::size_t kFilePadding = 64;

// The whole pages that lie inside the bytes and gzip copies of the tree's
// files. Copies at most kFilePadding apart merge into one run (what lies
// between them is constant data too), and a run keeps only the pages it covers
// from start to end: a page shared with the program's other data stays out.
std::vector<PageSpan> wholePagesOf(std::span<const WebFile> tree, std::size_t pageSize);

// The system's page size.
std::size_t systemPageSize();

// Gives up this process's resident copy of the spans. Only for spans of
// constant data mapped from the program file (wholePagesOf the embedded tree):
// the data stay the same and are read again when touched. Writable memory
// would lose its contents.
void dropResidentCopy(std::span<const PageSpan> spans);

}  // namespace cm
