#include "platform/linux/xdg/desktop_entries.h"

#include <vector>

namespace cm {

namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";
constexpr std::string_view kDefaultsGroup = "[Default Applications]";

std::string entry(std::string_view program, std::string_view arguments, std::string_view extra) {
  std::string text = "[Desktop Entry]\nType=Application\nName=Clackmoor\n";
  text += "Exec=" + execQuote(program) + " " + std::string(arguments) + "\n";
  text += extra;
  text += "Terminal=false\n";
  return text;
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

bool isGroup(std::string_view line) { return trimmed(line).starts_with('['); }

// Whether the line sets the key (spaces around "=" are allowed).
bool setsKey(std::string_view line, std::string_view key) {
  line = trimmed(line);
  if (!line.starts_with(key)) return false;
  return trimmed(line.substr(key.size())).starts_with('=');
}

// The value of a line that sets the key, without the spaces around "=".
std::string_view valueOf(std::string_view line, std::string_view key) {
  return trimmed(trimmed(trimmed(line).substr(key.size())).substr(1));
}

// A string value with its escapes resolved: \s, \t, \n, \r and \\.
std::string unescaped(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      c = value[++i];
      c = c == 's' ? ' ' : c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    text += c;
  }
  return text;
}

// The first argument of an Exec command: in double quotes, where a backslash
// escapes the next character, or bare up to the first space; %% is one %.
// Nothing when the closing quote is missing.
std::optional<std::string> firstArgument(std::string_view command) {
  const bool quoted = command.starts_with('"');
  std::string argument;
  for (std::size_t i = quoted ? 1 : 0; i < command.size(); ++i) {
    char c = command[i];
    if (quoted && c == '"') return argument;
    if (!quoted && c == ' ') break;
    if (quoted && c == '\\' && i + 1 < command.size()) c = command[++i];
    if (c == '%' && i + 1 < command.size() && command[i + 1] == '%') ++i;
    argument += c;
  }
  if (quoted) return std::nullopt;
  return argument;
}

}  // namespace

std::string execQuote(std::string_view path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$') {
      quoted += "\\\\";  // the quoting backslash, doubled for the string value
      quoted += c;
    } else if (c == '\\') {
      quoted += "\\\\\\\\";
    } else if (c == '%') {
      quoted += "%%";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

Status usableProgramPath(std::string_view path) {
  if (path.empty()) return fail("the program's path is unknown");
  if (path.front() != '/') return fail("the program's path is not absolute: " + std::string(path));
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) return fail("the program's path holds a control character");
  }
  if (path.ends_with(kDeletedSuffix)) return fail("the program was replaced while it ran: " + std::string(path));
  return {};
}

std::optional<std::string> execProgram(std::string_view entry) {
  for (std::string_view line : linesOf(entry)) {
    if (setsKey(line, "Exec")) return firstArgument(unescaped(valueOf(line, "Exec")));
  }
  return std::nullopt;
}

bool handlesScheme(std::string_view entry) {
  for (std::string_view line : linesOf(entry)) {
    if (!setsKey(line, "MimeType")) continue;
    std::string_view types = valueOf(line, "MimeType");
    while (!types.empty()) {
      std::size_t end = types.find(';');
      if (trimmed(types.substr(0, end)) == kSchemeMime) return true;
      types = end == std::string_view::npos ? std::string_view() : types.substr(end + 1);
    }
  }
  return false;
}

std::string schemeEntry(std::string_view program) {
  return entry(program, "%u", "MimeType=x-scheme-handler/clackmoor;\nNoDisplay=true\n");
}

std::string autostartEntry(std::string_view program) { return entry(program, "--overlay", ""); }

std::string withSchemeDefault(std::string_view mimeapps) {
  const std::string setting = std::string(kSchemeMime) + "=" + std::string(kDesktopId);
  std::vector<std::string_view> lines = linesOf(mimeapps);
  std::string out;
  bool inDefaults = false, done = false;
  // Where the defaults group's last non-blank line ends in out, to add the setting there.
  std::size_t groupEnd = std::string::npos;
  for (std::string_view line : lines) {
    if (isGroup(line)) {
      inDefaults = trimmed(line) == kDefaultsGroup;
      if (inDefaults) groupEnd = std::string::npos;
    }
    if (inDefaults && !done && setsKey(line, kSchemeMime)) {
      out += setting + "\n";
      done = true;
      continue;
    }
    out += std::string(line) + "\n";
    if (inDefaults && !done && !trimmed(line).empty()) groupEnd = out.size();
  }
  if (done) return out;
  if (groupEnd != std::string::npos) return out.insert(groupEnd, setting + "\n");
  if (!out.empty() && !out.ends_with("\n\n")) out += "\n";
  return out + std::string(kDefaultsGroup) + "\n" + setting + "\n";
}

}  // namespace cm
