/*
 * Keeps one instance per user folder. acquire takes a non-blocking exclusive flock on the lock
 * file and, when it wins, binds a non-blocking datagram socket. A later start that loses the lock
 * sends a "raise" datagram, either alone or with flags from an autobound socket that waits for an
 * answer. The first instance drains queued datagrams in pollRequests and answers each one through
 * reply. Every path builds its address with openSocketAddress, so sender and listener resolve the
 * same one.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <sstream>

namespace sorvane {
namespace {

constexpr char kRaise[] = "raise";

}  // namespace

SingleInstance::SingleInstance(std::string userFolder) : folder_(std::move(userFolder)) {
  // The trailing '/' lets lockPath and socketPath append file names directly; an empty folder
  // stays empty, so the files are named relative to the working directory.
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

SingleInstance::~SingleInstance() {
  if (sockFd_ >= 0) {
    ::close(sockFd_);
    ::unlink(socketPath().c_str());
  }
  if (lockFd_ >= 0) ::close(lockFd_);  // closing releases the flock
}

// Fills a sockaddr_un for the socket path; a path too long for sun_path falls
// back to an abstract name derived from it.
bool SingleInstance::openSocketAddress(void* out, unsigned* len) const {
  auto* addr = static_cast<sockaddr_un*>(out);
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  std::string path = socketPath();
  // sun_path must hold the path plus its NUL; a longer path takes the abstract branch.
  if (path.size() < sizeof(addr->sun_path)) {
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    *len = static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
  }
  // The abstract name begins with the NUL left by the memset and is not NUL-terminated; the length
  // counts only the copied bytes.
  std::string abstractName = "sorvane-" + std::to_string(std::hash<std::string>()(path));
  std::memcpy(addr->sun_path + 1, abstractName.data(), abstractName.size());
  *len = static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + 1 + abstractName.size());
  return true;
}

SingleInstance::Role SingleInstance::acquire() {
  lockFd_ = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) {
    problem_ = "cannot create " + lockPath() + ": " + std::strerror(errno);
    // listen is not called here, so this instance has no socket and pollRequests returns nothing.
    return Role::First;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd_);
    lockFd_ = -1;
    if (errno == EWOULDBLOCK) return Role::Second;
    problem_ = "cannot lock " + lockPath() + ": " + std::strerror(errno);
    return Role::First;
  }
  listen();
  return Role::First;
}

void SingleInstance::listen() {
  sockaddr_un addr;
  unsigned len = 0;
  openSocketAddress(&addr, &len);
  // An abstract address starts with NUL and has no file to remove.
  if (addr.sun_path[0] != '\0') ::unlink(addr.sun_path);  // stale socket of a crashed run
  sockFd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (sockFd_ < 0) return;
  // A umask of 0077 during bind gives the socket file mode 0600, so only the owner can reach it.
  mode_t old = ::umask(0077);
  int rc = ::bind(sockFd_, reinterpret_cast<sockaddr*>(&addr), len);
  ::umask(old);
  if (rc != 0) {
    problem_ = "cannot listen on " + socketPath() + ": " + std::strerror(errno);
    ::close(sockFd_);
    sockFd_ = -1;
  }
}

bool SingleInstance::notifyFirst() {
  sockaddr_un addr;
  unsigned len = 0;
  openSocketAddress(&addr, &len);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ssize_t n = ::sendto(fd, kRaise, sizeof(kRaise) - 1, MSG_DONTWAIT,
                       reinterpret_cast<sockaddr*>(&addr), len);
  ::close(fd);
  // Delivered only when the whole word went out; with MSG_DONTWAIT a full queue fails instead of
  // blocking.
  return n == static_cast<ssize_t>(sizeof(kRaise) - 1);
}

bool SingleInstance::forward(const std::vector<std::string>& flags, int waitMs, std::string* answer) {
  sockaddr_un addr;
  unsigned len = 0;
  openSocketAddress(&addr, &len);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *answer = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  // An autobound abstract address, so the first can answer; it vanishes with the socket.
  sockaddr_un self;
  std::memset(&self, 0, sizeof self);
  self.sun_family = AF_UNIX;
  // Binding with only the family as the length makes Linux autobind a unique abstract name, which
  // the first instance then sees as a from-address longer than the family.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof(sa_family_t)) != 0) {
    *answer = std::string("cannot make a socket: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  std::string message = kRaise;
  for (const std::string& f : flags) message += " " + f;
  ssize_t n = ::sendto(fd, message.data(), message.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), len);
  if (n != static_cast<ssize_t>(message.size())) {
    *answer = "cannot reach it through " + socketPath() + ": " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  pollfd p{fd, POLLIN, 0};
  int ready = ::poll(&p, 1, waitMs);
  char buf[512];
  // A timeout (ready 0) or a poll error becomes n = -1 and is reported as no answer.
  n = ready > 0 ? ::recv(fd, buf, sizeof buf, 0) : -1;
  ::close(fd);
  if (n < 0) {
    *answer = "it did not answer within " + std::to_string(waitMs / 1000) + " s";
    return false;
  }
  answer->assign(buf, static_cast<size_t>(n));
  return true;
}

std::vector<SingleInstance::Request> SingleInstance::pollRequests() {
  std::vector<Request> out;
  if (sockFd_ < 0) return out;
  char buf[256];
  for (;;) {
    sockaddr_un from;
    socklen_t fromLen = sizeof from;
    ssize_t n = ::recvfrom(sockFd_, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    // Any longer datagram is cut at the 256-byte buffer.
    if (n < 0) break;  // EAGAIN: nothing more queued
    std::istringstream words(std::string(buf, static_cast<size_t>(n)));
    std::string word;
    if (!(words >> word) || word != kRaise) continue;  // not ours
    Request r;
    while (words >> word) r.flags.push_back(word);
    // An unbound sender, such as notifyFirst's socket, reports only the family, so replyTo stays
    // empty and reply sends nothing.
    if (fromLen > sizeof(sa_family_t)) r.replyTo.assign(reinterpret_cast<const char*>(&from), fromLen);
    out.push_back(std::move(r));
  }
  return out;
}

void SingleInstance::reply(const Request& request, const std::string& answer) {
  if (sockFd_ < 0 || request.replyTo.empty()) return;
  ::sendto(sockFd_, answer.data(), answer.size(), MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(request.replyTo.data()), static_cast<socklen_t>(request.replyTo.size()));
}

}  // namespace sorvane
