/*
 * Lists one folder with std::filesystem, keeping entries by a hidden-name rule, an extension test
 * and a folder switch, then sorting by name; the folder walk reports its errors through error
 * codes.
 */
#include "platform/dir_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace sorvane {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool extensionMatches(const std::string& name, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return true;
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  // The extension is the text after the last dot, lowered: "Song.MID" and "a.tar.mid" both give
  // "mid".
  std::string ext = lower(name.substr(dot + 1));
  for (const auto& e : extensions) {
    if (lower(e) == ext) return true;
  }
  return false;
}

}  // namespace

bool listDirectory(const std::string& folder, const std::vector<std::string>& extensions,
                   std::vector<DirEntry>& out, bool includeFolders) {
  out.clear();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  std::string base = folder;
  // A slash is appended only when missing, so "songs" and "songs/" both give paths like
  // "songs/a.mid".
  if (!base.empty() && base.back() != '/') base += '/';
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code typeEc;
    bool isDir = it->is_directory(typeEc);
    if (isDir ? !includeFolders : !extensionMatches(name, extensions)) continue;
    if (!isDir && !it->is_regular_file(typeEc)) continue;
    out.push_back({name, base + name, isDir});
  }
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  // A failed step ends the walk early; the partial list is still sorted and kept, and false is
  // returned.
  return !ec;
}

}  // namespace sorvane
