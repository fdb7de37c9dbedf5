#include "platform/linux/xdg/desktop_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/linux/xdg/desktop_entries.h"

namespace cm {

namespace fs = std::filesystem;

namespace {

Error fileError(const char* what, const fs::path& path, int code) {
  return fail(std::string(what) + " " + path.string() + ": " + std::strerror(code));
}

std::optional<fs::path> absolute(const char* value) {
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

// The content of the file, or nothing when it cannot be read.
std::optional<std::string> readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Status syncFolder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fileError("open", dir, errno);
  int result = ::fsync(fd);
  int code = errno;
  ::close(fd);
  return result == 0 ? Status{} : fileError("fsync", dir, code);
}

Status replaceWith(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fileError("create a file in", file.parent_path(), errno);
  auto abandon = [&](const char* what) {
    int code = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return fileError(what, temp, code);
  };
  for (std::size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abandon("write");
    done += static_cast<std::size_t>(n);
  }
  if (::fchmod(fd, 0644) != 0) return abandon("chmod");
  if (::fsync(fd) != 0) return abandon("fsync");
  if (::close(fd) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    return fileError("close", temp, code);
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    return fileError("rename", temp, code);
  }
  return syncFolder(file.parent_path());
}

}  // namespace

Result<XdgPlaces> xdgPlacesFrom(const char* xdgDataHome, const char* xdgConfigHome, const char* home) {
  std::optional<fs::path> homeDir = absolute(home);
  std::optional<fs::path> data = absolute(xdgDataHome);
  std::optional<fs::path> config = absolute(xdgConfigHome);
  if (!data && homeDir) data = *homeDir / ".local" / "share";
  if (!config && homeDir) config = *homeDir / ".config";
  if (!data || !config) return fail("neither XDG_DATA_HOME and XDG_CONFIG_HOME nor HOME is an absolute path");
  return XdgPlaces{*data, *config};
}

Result<XdgPlaces> xdgPlacesFromProcess() {
  return xdgPlacesFrom(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

Result<Written> writeFileAtomically(const fs::path& file, const std::string& text) {
  fs::path target = file;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    target = fs::canonical(file, ec);
    if (ec) return Written::SkippedLink;
  }
  if (std::optional<std::string> old = readText(target); old && *old == text) return Written::Same;
  if (Status replaced = replaceWith(target, text); !replaced) return replaced.error();
  return Written::Changed;
}

fs::path DesktopFiles::schemeFile() const { return places_.dataHome / "applications" / kDesktopId; }
fs::path DesktopFiles::mimeappsFile() const { return places_.configHome / "mimeapps.list"; }
fs::path DesktopFiles::autostartFile() const { return places_.configHome / "autostart" / kDesktopId; }

bool DesktopFiles::write(const fs::path& file, const std::string& text, const char* what) {
  Result<Written> written = writeFileAtomically(file, text);
  if (!written) {
    log_.line(std::string(what) + ": " + written.error().message);
    return false;
  }
  if (written.value() == Written::SkippedLink) {
    log_.line(std::string(what) + ": " + file.string() + " is a symbolic link to nowhere; left alone");
    return false;
  }
  return true;
}

void DesktopFiles::registerScheme(const std::string& program) {
  if (Status usable = usableProgramPath(program); !usable) {
    log_.line("protocol: " + usable.error().message + "; the URL scheme is left as it was");
    return;
  }
  if (std::optional<fs::path> installed = installedSchemeEntry(program)) {
    log_.line("protocol: " + installed->string() + " opens clackmoor: links");
    dropDeadSchemeFile();
    return;
  }
  if (!write(schemeFile(), schemeEntry(program), "protocol")) return;
  std::error_code ec;
  fs::path list = mimeappsFile();
  std::optional<std::string> old = readText(list);
  if (!old && fs::exists(fs::symlink_status(list, ec)) && !fs::is_symlink(fs::symlink_status(list, ec))) {
    log_.line("protocol: cannot read " + list.string() + "; left alone");
    return;
  }
  write(list, withSchemeDefault(old.value_or("")), "protocol");
}

// The user's entry of an earlier run from a clone hides the installed one.
// It goes once the program it starts is gone; one that starts a program that
// is still there, or one that is not ours, stays.
void DesktopFiles::dropDeadSchemeFile() {
  fs::path file = schemeFile();
  std::optional<std::string> text = readText(file);
  if (!text || !handlesScheme(*text)) return;
  std::optional<std::string> program = execProgram(*text);
  if (!program || !program->starts_with('/')) return;
  std::error_code ec;
  if (fs::exists(fs::path(*program), ec) || ec) return;
  if (fs::remove(file, ec)) {
    log_.line("protocol: removed " + file.string() + ", left by a run of " + *program + ", which is gone");
  } else if (ec) {
    log_.line("protocol: cannot remove " + file.string() + ": " + ec.message());
  }
}

void DesktopFiles::setAutostart(bool on, const std::string& program) {
  fs::path file = autostartFile();
  if (!on) {
    std::error_code ec;
    if (!fs::remove(file, ec) && ec) log_.line("autostart: cannot remove " + file.string() + ": " + ec.message());
    return;
  }
  if (Status usable = usableProgramPath(program); !usable) {
    log_.line("autostart: " + usable.error().message + "; nothing written");
    return;
  }
  write(file, autostartEntry(program), "autostart");
}

std::optional<fs::path> installedSchemeEntry(const std::string& program) {
  fs::path bin = fs::path(program).parent_path();
  if (bin.filename() != "bin") return std::nullopt;
  fs::path entry = bin.parent_path() / "share" / "applications" / std::string(kDesktopId);
  std::optional<std::string> text = readText(entry);
  if (!text || !handlesScheme(*text)) return std::nullopt;
  return entry;
}

std::string runningProgramPath() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

}  // namespace cm
