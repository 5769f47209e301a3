/*
 * Writes the bytes to "PATH.tmp" beside the target, fsyncs and closes it, then renames it over the
 * target: "song.txt" goes through "song.txt.tmp". Any failure removes the temporary file and
 * reports the saved errno.
 */
#include "platform/file_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sorvane {

namespace {

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure so that the loop cannot spin; only EINTR is retried.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

FileWriteStatus writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error) {
  const std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return FileWriteStatus::CannotCreate;
  }
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  // errno is saved before close can overwrite it; a close error counts only when the write and
  // fsync succeeded.
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    std::remove(tmp.c_str());
    if (error) *error = path + ": " + std::strerror(err);
  }
  return ok ? FileWriteStatus::Ok : FileWriteStatus::CannotWrite;
}

}  // namespace sorvane
