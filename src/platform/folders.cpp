/*
 * Resolves the program's resource, user and user-data folders from environment variables, falling
 * back to paths beside the executable or under the home folder. Each of the three folders that
 * computeFolders fills is chosen on its own, and userData comes from userDataFolder. executableDir
 * supplies the exeDir that computeFolders expects, and ensureFolder creates a folder when it is
 * needed.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace sorvane {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable and one set to an empty string both give "", so callers treat them alike.
  return v ? std::string(v) : std::string();
}

std::string withSlash(std::string p) {
  // An empty path becomes "/", which is why callers substitute "." for an empty HOME.
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

}  // namespace

Folders computeFolders(const std::string& exeDir) {
  Folders f;
  if (std::string pd = env("PROGRAMDATA"); !pd.empty()) {
    f.resource = withSlash(pd) + "Sorvane/";
  } else {
    std::error_code ec;
    // The error_code overload turns a filesystem error into "not present" instead of throwing. A
    // settings.txt inside resources/ marks a build tree.
    if (!exeDir.empty() && fs::exists(withSlash(exeDir) + "resources/settings.txt", ec)) {
      f.resource = withSlash(exeDir) + "resources/";
    } else if (!exeDir.empty()) {
      // Example: exeDir "/opt/x/bin" gives "/opt/x/bin/../share/sorvane", which normalises to
      // "/opt/x/share/sorvane/".
      f.resource = withSlash(fs::path(withSlash(exeDir) + "../share/sorvane").lexically_normal().string());
    } else {
      f.resource = "/usr/local/share/sorvane/";
    }
  }
  if (std::string ad = env("APPDATA"); !ad.empty()) {
    f.user = withSlash(ad) + "Sorvane/";
  } else if (std::string xdg = env("XDG_CONFIG_HOME"); !xdg.empty()) {
    f.user = withSlash(xdg) + "sorvane/";
  } else {
    std::string home = env("HOME");
    // Without HOME this becomes "./.config/sorvane/", relative to the working directory.
    f.user = withSlash(home.empty() ? std::string(".") : home) + ".config/sorvane/";
  }
  f.userData = userDataFolder();
  return f;
}

std::string userDataFolder() {
  if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty()) return withSlash(xdg) + "sorvane/";
  std::string home = env("HOME");
  return withSlash(home.empty() ? std::string(".") : home) + ".local/share/sorvane/";
}

bool ensureFolder(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return true;
  // Errors are ignored here; the final check decides, so a folder made concurrently by someone
  // else still counts.
  fs::create_directories(path, ec);
  return fs::is_directory(path, ec);
}

std::string executableDir() {
  std::error_code ec;
  // Reads the Linux /proc link; where it is missing, the error yields an empty result.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return withSlash(exe.parent_path().string());
}

}  // namespace sorvane
