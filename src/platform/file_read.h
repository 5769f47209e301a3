#pragma once
// Reading a whole file that a user or a resource folder names. Such a path may
// be a directory, a FIFO, /dev/zero or a huge file: only a regular file of at
// most `maxBytes` is read, and every other case gives a message naming the
// file instead of an exception or an endless read. Thread-safe.

#include <cstddef>
#include <string>

namespace sorvane {

// Large enough for any text file the program reads (the biggest shipped
// exercise is a few kB); small enough that a wrong file cannot eat the memory.
constexpr size_t kMaxTextFileBytes = size_t{16} << 20;

enum class FileReadStatus { Ok, Missing, NotRegular, TooLarge, Unreadable };

struct FileReadResult {
  FileReadStatus status = FileReadStatus::Unreadable;
  std::string reason;  // "is a directory, not a file", ... (empty when Ok)
  std::string error;   // "PATH: reason"
  bool ok() const { return status == FileReadStatus::Ok; }
};

// Replaces *bytes with the file's contents.
FileReadResult readRegularFile(const std::string& path, size_t maxBytes, std::string* bytes);

}  // namespace sorvane
