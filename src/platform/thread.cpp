#include "platform/thread.h"

namespace sorvane {

Thread::~Thread() {
  // A subclass should have joined already (its members are gone by now);
  // joining here still beats std::terminate on a joinable std::thread.
  stopAndJoin();
}

bool Thread::startThread() {
  if (thread_.joinable()) return false;
  running_.store(true, std::memory_order_release);
  alive_.store(true, std::memory_order_release);
  thread_ = std::thread([this] {
    threadedFunction();
    alive_.store(false, std::memory_order_release);
  });
  return true;
}

void Thread::waitForThread() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace sorvane
