#include "core/data_dir.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace cm {
namespace {

TEST(DataDirFor, FollowsTheXdgRules) {
  struct Row {
    DataEnv env;
    BuildKind kind;
    const char* dir;  // nullptr: an error
  };
  const Row rows[] = {
      {{"/x/data", "/home/a"}, BuildKind::Normal, "/x/data/Clackmoor"},
      {{"/x/data", "/home/a"}, BuildKind::Test, "/x/data/Clackmoor-Test"},
      {{"", "/home/a"}, BuildKind::Normal, "/home/a/.local/share/Clackmoor"},
      {{"", "/home/a"}, BuildKind::Test, "/home/a/.local/share/Clackmoor-Test"},
      {{"relative/data", "/home/a"}, BuildKind::Normal, "/home/a/.local/share/Clackmoor"},
      {{"", ""}, BuildKind::Normal, nullptr},
      {{"", "relative"}, BuildKind::Normal, nullptr},
  };
  for (const Row& row : rows) {
    auto dir = dataDirFor(row.env, row.kind);
    if (!row.dir) {
      EXPECT_FALSE(dir.ok()) << row.env.home;
      continue;
    }
    ASSERT_TRUE(dir.ok()) << dir.error().message;
    EXPECT_EQ(dir.value(), row.dir);
  }
}

TEST(CreateDataDir, MakesMissingParentsAndIgnoresErrors) {
  test::TempDir temp;
  auto dir = temp.path() / "a" / "b" / "Clackmoor";
  createDataDir(dir);
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  createDataDir(dir);  // already there
  test::writeFile(temp.path() / "file", "x");
  createDataDir(temp.path() / "file" / "sub");  // cannot be made: no crash, no folder
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "file" / "sub"));
}

}  // namespace
}  // namespace cm
