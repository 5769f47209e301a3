#pragma once
// Keeps one instrument running per user folder. The first start holds an
// exclusive flock on "sorvane.lock" in the user folder and listens on a
// Unix-domain datagram socket "sorvane.sock" beside it (mode 0600, so only
// the same user can reach it). A second start finds the lock taken, sends
// "raise" to the first and leaves; the first picks the message up on its next
// frame (pollRaise) and raises and restores its window.
// The lock is released when this object is destroyed or the process ends.
// Owned by main(); all methods [main].

#include <string>

namespace sorvane {

class SingleInstance {
 public:
  enum class Role {
    First,   // we hold the lock: run the instrument
    Second,  // another instance holds it: notify it and exit 0
  };

  explicit SingleInstance(std::string userFolder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock. A lock file that cannot be created (unwritable folder)
  // does not keep the user from playing: the result is First, with a message
  // in `problem()`.
  Role acquire();
  // Second instance: asks the first to raise its window. False when the
  // message could not be delivered.
  bool notifyFirst();
  // First instance, non-blocking: true when at least one "raise" arrived
  // since the last call.
  bool pollRaise();

  const std::string& problem() const { return problem_; }
  std::string lockPath() const { return folder_ + "sorvane.lock"; }
  std::string socketPath() const { return folder_ + "sorvane.sock"; }

 private:
  bool openSocketAddress(void* addr, unsigned* len) const;
  void listen();

  std::string folder_;
  std::string problem_;
  int lockFd_ = -1;
  int sockFd_ = -1;
};

}  // namespace sorvane
