#include "platform/linux/xdg/desktop_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../core/temp_dir.h"

namespace cm {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

struct Desktop {
  Desktop() : files(XdgPlaces{dir.path() / "data", dir.path() / "config"}, log) {
    log.open(dir.path() / "test.log");
  }
  std::string logText() { return readFile(dir.path() / "test.log"); }

  TempDir dir;
  Log log;
  DesktopFiles files;
};

TEST(XdgPlaces, AbsoluteXdgValuesWinAndRelativeOnesAreIgnored) {
  auto places = xdgPlacesFrom("/x/data", "/x/config", "/home/p");
  ASSERT_TRUE(places);
  EXPECT_EQ(places.value().dataHome, "/x/data");
  EXPECT_EQ(places.value().configHome, "/x/config");
  places = xdgPlacesFrom("rel/data", nullptr, "/home/p");
  ASSERT_TRUE(places);
  EXPECT_EQ(places.value().dataHome, "/home/p/.local/share");
  EXPECT_EQ(places.value().configHome, "/home/p/.config");
  EXPECT_FALSE(xdgPlacesFrom(nullptr, nullptr, "home"));
}

TEST(DesktopFiles, RegisteringWritesTheEntryAndTheDefaultBesideOtherLines) {
  Desktop d;
  fs::create_directories(d.files.mimeappsFile().parent_path());
  writeFile(d.files.mimeappsFile(), "[Default Applications]\ntext/html=firefox.desktop\n");
  d.files.registerScheme("/opt/my $games/clackmoor");
  EXPECT_NE(readFile(d.files.schemeFile()).find("Exec=\"/opt/my \\\\$games/clackmoor\" %u\n"), std::string::npos);
  EXPECT_EQ(readFile(d.files.mimeappsFile()),
            "[Default Applications]\ntext/html=firefox.desktop\nx-scheme-handler/clackmoor=clackmoor.desktop\n");
  struct stat info {};
  ASSERT_EQ(::stat(d.files.schemeFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // No temporary files are left beside them.
  for (const fs::path& folder : {d.files.schemeFile().parent_path(), d.files.mimeappsFile().parent_path()})
    for (const auto& item : fs::directory_iterator(folder)) EXPECT_NE(item.path().filename().string()[0], '.');
}

// A program as a package installs it: <prefix>/bin/clackmoor with the
// scheme's entry in <prefix>/share/applications.
std::string installedProgram(const fs::path& prefix, const std::string& entry) {
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "applications");
  writeFile(prefix / "bin" / "clackmoor", "");
  writeFile(prefix / "share" / "applications" / "clackmoor.desktop", entry);
  return (prefix / "bin" / "clackmoor").string();
}

const char kInstalledEntry[] = "[Desktop Entry]\nType=Application\nName=Clackmoor\nExec=clackmoor %u\n"
                               "MimeType=x-scheme-handler/clackmoor;\n";

TEST(DesktopFiles, AnInstalledProgramWritesNoFileOfTheUsersOwn) {
  Desktop d;
  std::string program = installedProgram(d.dir.path() / "usr", kInstalledEntry);
  d.files.registerScheme(program);
  d.files.setAutostart(true, program);
  EXPECT_FALSE(fs::exists(d.files.schemeFile()));
  EXPECT_FALSE(fs::exists(d.files.mimeappsFile()));
  EXPECT_NE(readFile(d.files.autostartFile()).find("Exec=\"" + program + "\" --overlay\n"), std::string::npos);
  EXPECT_NE(d.logText().find("/usr/share/applications/clackmoor.desktop opens clackmoor: links"), std::string::npos);
}

TEST(DesktopFiles, AnInstalledStartRemovesOnlyTheUserEntryOfAProgramThatIsGone) {
  Desktop d;
  std::string program = installedProgram(d.dir.path() / "usr", kInstalledEntry);
  fs::path clone = d.dir.path() / "clone" / "clackmoor";
  fs::create_directories(clone.parent_path());
  writeFile(clone, "");
  d.files.registerScheme(clone.string());
  const std::string cloneEntry = readFile(d.files.schemeFile());

  d.files.registerScheme(program);
  EXPECT_EQ(readFile(d.files.schemeFile()), cloneEntry) << "the clone is still there";
  const std::string foreign = "[Desktop Entry]\nName=Mine\nExec=\"/gone/editor\" %f\nMimeType=text/plain;\n";
  writeFile(d.files.schemeFile(), foreign);
  d.files.registerScheme(program);
  EXPECT_EQ(readFile(d.files.schemeFile()), foreign) << "not an entry of the scheme";

  writeFile(d.files.schemeFile(), cloneEntry);
  fs::remove(clone);
  d.files.registerScheme(program);
  EXPECT_FALSE(fs::exists(d.files.schemeFile()));
  EXPECT_NE(d.logText().find("protocol: removed " + d.files.schemeFile().string()), std::string::npos);
}

TEST(DesktopFiles, AnEntryBesideTheProgramThatLacksTheSchemeIsNoInstalledOne) {
  Desktop d;
  std::string program = installedProgram(d.dir.path() / "usr", "[Desktop Entry]\nName=Clackmoor\nExec=clackmoor\n");
  d.files.registerScheme(program);
  EXPECT_NE(readFile(d.files.schemeFile()).find("Exec=\"" + program + "\" %u\n"), std::string::npos);
  EXPECT_FALSE(installedSchemeEntry("/clackmoor"));
}

TEST(DesktopFiles, AnUnusableProgramPathLeavesAWorkingEntryAlone) {
  Desktop d;
  d.files.registerScheme("/opt/clackmoor");
  d.files.setAutostart(true, "/opt/clackmoor");
  const std::string scheme = readFile(d.files.schemeFile());
  const std::string autostart = readFile(d.files.autostartFile());
  for (const char* broken : {"", "/opt/clack\nmoor", "/opt/clackmoor (deleted)"}) {
    d.files.registerScheme(broken);
    d.files.setAutostart(true, broken);
  }
  EXPECT_EQ(readFile(d.files.schemeFile()), scheme);
  EXPECT_EQ(readFile(d.files.autostartFile()), autostart);
  EXPECT_NE(d.logText().find("protocol: the program was replaced while it ran"), std::string::npos);
  EXPECT_NE(d.logText().find("autostart: the program's path is unknown"), std::string::npos);
}

TEST(DesktopFiles, AutostartAppearsAndGoesAndGoingTwiceSaysNothing) {
  Desktop d;
  d.files.setAutostart(true, "/opt/clackmoor");
  EXPECT_NE(readFile(d.files.autostartFile()).find("Exec=\"/opt/clackmoor\" --overlay\n"), std::string::npos);
  d.files.setAutostart(false, "/opt/clackmoor");
  EXPECT_FALSE(fs::exists(d.files.autostartFile()));
  d.files.setAutostart(false, "/opt/clackmoor");
  EXPECT_EQ(d.logText(), "");
}

TEST(DesktopFiles, ASymlinkedMimeappsIsWrittenThroughAndADanglingOneSkipped) {
  Desktop d;
  fs::path real = d.dir.path() / "dotfiles" / "mimeapps.list";
  fs::create_directories(real.parent_path());
  fs::create_directories(d.files.mimeappsFile().parent_path());
  writeFile(real, "[Default Applications]\ntext/html=firefox.desktop\n");
  fs::create_symlink(real, d.files.mimeappsFile());
  d.files.registerScheme("/opt/clackmoor");
  EXPECT_TRUE(fs::is_symlink(d.files.mimeappsFile()));
  EXPECT_NE(readFile(real).find("x-scheme-handler/clackmoor=clackmoor.desktop"), std::string::npos);
  EXPECT_NE(readFile(real).find("text/html=firefox.desktop"), std::string::npos);

  fs::remove(real);
  d.files.registerScheme("/opt/clackmoor");
  EXPECT_FALSE(fs::exists(real));
  EXPECT_TRUE(fs::is_symlink(d.files.mimeappsFile()));
  EXPECT_NE(d.logText().find("is a symbolic link to nowhere; left alone"), std::string::npos);
}

TEST(WriteFileAtomically, UnchangedContentIsNotWrittenAgain) {
  TempDir dir;
  fs::path file = dir.path() / "a" / "b.desktop";
  auto first = writeFileAtomically(file, "x\n");
  ASSERT_TRUE(first);
  EXPECT_EQ(first.value(), Written::Changed);
  auto second = writeFileAtomically(file, "x\n");
  ASSERT_TRUE(second);
  EXPECT_EQ(second.value(), Written::Same);
  EXPECT_FALSE(writeFileAtomically(dir.path() / "a" / "b.desktop" / "c", "x"));
}

}  // namespace
}  // namespace cm
