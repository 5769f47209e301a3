#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace sorvane {

namespace {

FileReadResult fail(FileReadStatus status, const std::string& path, const std::string& reason) {
  return FileReadResult{status, reason, path + ": " + reason};
}

class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() { ::close(fd_); }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

}  // namespace

FileReadResult readRegularFile(const std::string& path, size_t maxBytes, std::string* bytes) {
  bytes->clear();
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait forever.
  // The type is checked on the open descriptor, so a link swapped in between
  // cannot slip a device past the check.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return fail(FileReadStatus::Missing, path, "no such file");
    return fail(FileReadStatus::Unreadable, path, std::string("cannot open: ") + std::strerror(err));
  }
  FdCloser closer(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return fail(FileReadStatus::Unreadable, path, std::string("cannot read: ") + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) return fail(FileReadStatus::NotRegular, path, "is a directory, not a file");
  if (!S_ISREG(st.st_mode)) return fail(FileReadStatus::NotRegular, path, "is not a regular file");
  const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) {
    return fail(FileReadStatus::TooLarge, path, tooLarge);
  }
  // One byte beyond the size shows a file that grew since fstat; it may grow up to the cap.
  size_t done = 0;
  try {
    bytes->resize(static_cast<size_t>(st.st_size) + 1);
    for (;;) {
      if (done == bytes->size()) {
        if (done > maxBytes) break;
        bytes->resize(std::min(maxBytes + 1, done * 2));
      }
      const ssize_t n = ::read(fd, &(*bytes)[done], bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        bytes->clear();
        return fail(FileReadStatus::Unreadable, path, std::string("cannot read: ") + std::strerror(err));
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
  } catch (const std::bad_alloc&) {
    bytes->clear();
    return fail(FileReadStatus::TooLarge, path, "not enough memory to read it");
  }
  if (done > maxBytes) {
    bytes->clear();
    return fail(FileReadStatus::TooLarge, path, tooLarge);
  }
  bytes->resize(done);
  return FileReadResult{FileReadStatus::Ok, std::string(), std::string()};
}

}  // namespace sorvane
