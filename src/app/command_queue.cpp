#include "app/command_queue.h"

namespace sorvane {

bool CommandQueue::push(CommandKind kind, int value, CommandSource source) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (count_ == kCapacity) {
    dropped_.fetch_add(1);
    return false;
  }
  items_[(head_ + count_) % kCapacity] = Item{kind, value, source};
  ++count_;
  return true;
}

}  // namespace sorvane
