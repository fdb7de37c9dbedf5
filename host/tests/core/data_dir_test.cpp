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

TEST(CreatePrivateDir, MakesMissingParentsOnlyTheUserCanEnterAndIgnoresErrors) {
  namespace fs = std::filesystem;
  test::TempDir temp;
  auto dir = temp.path() / "a" / "b" / "Clackmoor";
  createPrivateDir(dir);
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(temp.path() / "a").permissions(), fs::perms::owner_all);

  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  createPrivateDir(dir);  // already there, made open by an older version
  EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all);

  test::writeFile(temp.path() / "file", "x");
  createPrivateDir(temp.path() / "file" / "sub");  // cannot be made: no crash, no folder
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "file" / "sub"));
}

}  // namespace
}  // namespace cm
