#pragma once
// A private folder made with mkdtemp and removed, with everything in it,
// when the object goes out of scope. path() is empty when it could not be
// made.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace sorvane {

class ScratchFolder {
 public:
  // `prefix`: the folder's path up to the six random characters mkdtemp adds.
  explicit ScratchFolder(const std::string& prefix) {
    std::string pattern = prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace sorvane
