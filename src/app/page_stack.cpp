/*
 * Keeps the open pages as non-owning pointers, bottom first; index 0 is the base from setBase, and
 * push, pop and remove never erase it. Whichever page ends up on top after a change is told
 * through opened.
 */
#include "app/page_stack.h"

#include <algorithm>

namespace sorvane {

void PageStack::setBase(Page* base) {
  pages_.clear();
  if (base) pages_.push_back(base);
}

void PageStack::push(Page* page, const UiContext& ui) {
  if (!page) return;
  // Any earlier copy above the base is erased first, so pushing an open page moves it to the top
  // instead of listing it twice.
  pages_.erase(std::remove(pages_.begin() + (pages_.empty() ? 0 : 1), pages_.end(), page), pages_.end());
  pages_.push_back(page);
  page->opened(ui);
}

bool PageStack::pop(const UiContext& ui) {
  if (pages_.size() <= 1) return false;
  pages_.pop_back();
  pages_.back()->opened(ui);
  return true;
}

void PageStack::remove(Page* page, const UiContext& ui) {
  if (pages_.empty() || page == pages_.front()) return;
  const bool wasTop = page == pages_.back();
  pages_.erase(std::remove(pages_.begin() + 1, pages_.end(), page), pages_.end());
  if (wasTop) pages_.back()->opened(ui);
}

bool PageStack::isOpen(const Page* page) const {
  return std::find(pages_.begin(), pages_.end(), page) != pages_.end();
}

bool PageStack::blocksPlaying() const {
  return std::any_of(pages_.begin(), pages_.end(), [](const Page* p) { return p->blocksPlaying(); });
}

}  // namespace sorvane
