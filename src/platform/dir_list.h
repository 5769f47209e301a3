#pragma once
// Directory listing for the catalog and instrument folders. Stateless; any thread.

#include <string>
#include <vector>

namespace sorvane {

struct DirEntry {
  std::string name;  // file or folder name without the folder
  std::string path;  // folder + name
  bool isDirectory = false;
};

// Lists `folder`, sorted by name (byte order, so the result does not depend on
// the locale). With a non-empty `extensions` list (without dots, compared
// case-insensitively) only regular files with one of them are kept; folders
// are kept when `includeFolders` is set. Hidden entries (leading '.') are
// skipped. A missing or unreadable folder gives an empty list and false.
bool listDirectory(const std::string& folder, const std::vector<std::string>& extensions,
                   std::vector<DirEntry>& out, bool includeFolders = false);

}  // namespace sorvane
