#include "platform/linux/xdg/desktop_entries.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace cm {
namespace {

TEST(ExecQuote, QuotesAsTheDesktopEntryRulesAsk) {
  const std::pair<const char*, const char*> rows[] = {
      {"/usr/bin/clackmoor", R"("/usr/bin/clackmoor")"},
      {"/home/a b/clackmoor", R"("/home/a b/clackmoor")"},
      {"/opt/$HOME/x", R"("/opt/\\$HOME/x")"},
      {"/opt/`id`/x", R"("/opt/\\`id\\`/x")"},
      {"/opt/say \"hi\"/x", R"("/opt/say \\"hi\\"/x")"},
      {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
      {"/opt/100%/x", R"("/opt/100%%/x")"},
      {"/opt/it's/x", R"("/opt/it's/x")"},
  };
  for (const auto& [path, quoted] : rows) EXPECT_EQ(execQuote(path), quoted) << path;
}

TEST(ExecProgram, ReadsBackWhatExecQuoteWroteAndBareNames) {
  for (const char* path : {"/usr/bin/clackmoor", "/home/a b/clackmoor", "/opt/$HOME/`id`/x", "/opt/say \"hi\"/x",
                           "/opt/back\\slash", "/opt/100%/x", "/opt/it's/x"}) {
    EXPECT_EQ(execProgram(schemeEntry(path)), path) << path;
  }
  const std::pair<const char*, std::optional<std::string>> rows[] = {
      {"[Desktop Entry]\nExec=clackmoor %u\n", "clackmoor"},
      {"[Desktop Entry]\nExec = /usr/games/clackmoor\n", "/usr/games/clackmoor"},
      {"[Desktop Entry]\nTryExec=/x\nName=Clackmoor\n", std::nullopt},
      {"[Desktop Entry]\nExec=\"/opt/half\n", std::nullopt},
  };
  for (const auto& [entry, program] : rows) EXPECT_EQ(execProgram(entry), program) << entry;
}

TEST(HandlesScheme, FindsTheSchemeAmongTheEntrysMimeTypes) {
  const std::pair<const char*, bool> rows[] = {
      {"MimeType=x-scheme-handler/clackmoor;\n", true},
      {"Name=x\nMimeType = text/plain;x-scheme-handler/clackmoor\n", true},
      {"MimeType=x-scheme-handler/clackmoorx;\n", false},
      {"Name=x-scheme-handler/clackmoor\n", false},
  };
  for (const auto& [entry, handles] : rows) EXPECT_EQ(handlesScheme(entry), handles) << entry;
}

TEST(UsableProgramPath, RefusesPathsThatWouldWriteABrokenCommand) {
  const std::pair<std::string, bool> rows[] = {
      {"/usr/bin/clackmoor", true},
      {"/home/a b/$x/clackmoor", true},
      {"", false},
      {"clackmoor", false},
      {"/usr/bin/clack\nmoor", false},
      {"/usr/bin/clack\tmoor", false},
      {std::string("/usr/bin/clack\0moor", 19), false},
      {"/usr/bin/clack\x7fmoor", false},
      {"/build/host/src/app/clackmoor (deleted)", false},
  };
  for (const auto& [path, usable] : rows) EXPECT_EQ(usableProgramPath(path).ok(), usable) << path;
}

TEST(DesktopEntries, SchemeAndAutostartEntriesStartTheQuotedProgram) {
  EXPECT_EQ(schemeEntry("/opt/my games/clackmoor"),
            "[Desktop Entry]\nType=Application\nName=Clackmoor\nExec=\"/opt/my games/clackmoor\" %u\n"
            "MimeType=x-scheme-handler/clackmoor;\nNoDisplay=true\nTerminal=false\n");
  EXPECT_EQ(autostartEntry("/opt/$x/clackmoor"),
            "[Desktop Entry]\nType=Application\nName=Clackmoor\nExec=\"/opt/\\\\$x/clackmoor\" --overlay\n"
            "Terminal=false\n");
}

TEST(SchemeDefault, MergesIntoMimeappsKeepingEveryOtherLine) {
  const std::string set = "x-scheme-handler/clackmoor=clackmoor.desktop\n";
  const std::pair<std::string, std::string> rows[] = {
      {"", "[Default Applications]\n" + set},
      {"[Added Associations]\ntext/plain=ed.desktop;\n",
       "[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n" + set},
      {"[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\nimage/png=gimp.desktop;\n",
       "[Default Applications]\ntext/html=firefox.desktop\n" + set + "\n[Added Associations]\nimage/png=gimp.desktop;\n"},
      {"# mine\n[Default Applications]\nx-scheme-handler/clackmoor=old.desktop\ntext/html=firefox.desktop\n",
       "# mine\n[Default Applications]\n" + set + "text/html=firefox.desktop\n"},
      {"[Default Applications]\nx-scheme-handler/clackmoor = old.desktop\n", "[Default Applications]\n" + set},
      {"[Added Associations]\nx-scheme-handler/clackmoor=other.desktop;\n",
       "[Added Associations]\nx-scheme-handler/clackmoor=other.desktop;\n\n[Default Applications]\n" + set},
      {"[Default Applications]\nx-scheme-handler/clackmoorx=a.desktop", "[Default Applications]\nx-scheme-handler/clackmoorx=a.desktop\n" + set},
  };
  for (const auto& [before, after] : rows) {
    EXPECT_EQ(withSchemeDefault(before), after) << before;
    EXPECT_EQ(withSchemeDefault(after), after) << "merging twice changes nothing: " << before;
  }
}

}  // namespace
}  // namespace cm
