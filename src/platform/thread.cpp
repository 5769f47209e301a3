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
    worker_.store(std::this_thread::get_id(), std::memory_order_release);
    threadedFunction();
    alive_.store(false, std::memory_order_release);
  });
  return true;
}

void Thread::waitForThread() {
  if (worker_.load(std::memory_order_acquire) == std::this_thread::get_id()) return;
  if (thread_.joinable()) thread_.join();
}

}  // namespace sorvane
