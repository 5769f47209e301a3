#pragma once
// Keeps one instrument running per user folder. The first start holds an
// exclusive flock on "sorvane.lock" in the user folder and listens on a
// Unix-domain datagram socket "sorvane.sock" beside it (mode 0600, so only
// the same user can reach it). A second start finds the lock taken and sends
// "raise" followed by its start flags ("raise -midi -ASIO_ON") from a socket
// of its own; the first picks the request up on its next frame (pollRequests),
// raises its window, applies the flags and answers with one line saying what
// it did, which the second prints before it leaves.
// The lock is released when this object is destroyed or the process ends.
// Owned by main(); all methods [main].

#include <string>
#include <vector>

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
  // A second start's request as the first receives it.
  struct Request {
    std::vector<std::string> flags;  // the start flags, canonical spelling
    std::string replyTo;             // the sender's socket address (raw), empty: no answer wanted
  };

  // Second instance: asks the first to raise its window and apply `flags`,
  // then waits up to `waitMs` for its answer. True with the answer in
  // *answer; false with the reason in *answer when the request could not be
  // delivered or no answer came.
  bool forward(const std::vector<std::string>& flags, int waitMs, std::string* answer);
  // Second instance, without waiting: only "raise". False when undelivered.
  bool notifyFirst();
  // First instance, non-blocking: the requests that arrived since the last call.
  std::vector<Request> pollRequests();
  // First instance: answers a request (nothing when it wanted none).
  void reply(const Request& request, const std::string& answer);
  // First instance, non-blocking: true when at least one request arrived
  // since the last call (their flags are dropped).
  bool pollRaise() { return !pollRequests().empty(); }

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
