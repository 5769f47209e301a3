#pragma once
// The open pages, bottom (the main screen) to top. The application owns the
// pages; the stack only orders them. [main] only.

#include <cstddef>
#include <string>
#include <vector>

#include "ui/page.h"

namespace sorvane {

class PageStack {
 public:
  // The main screen: always at the bottom, never popped.
  void setBase(Page* base);
  // Opens `page` on top; a page already open is brought to the top.
  void push(Page* page, const UiContext& ui);
  // Closes the top page (never the base). False when only the base is open.
  bool pop(const UiContext& ui);
  // Closes `page` wherever it is.
  void remove(Page* page, const UiContext& ui);

  Page* top() const { return pages_.empty() ? nullptr : pages_.back(); }
  bool isOpen(const Page* page) const;
  bool onlyBase() const { return pages_.size() <= 1; }
  size_t depth() const { return pages_.size(); }
  // True when any open page blocks playing.
  bool blocksPlaying() const;

 private:
  std::vector<Page*> pages_;
};

}  // namespace sorvane
