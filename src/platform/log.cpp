/*
 * Feeds Log implementations one line at a time. text() hands each newline-separated piece to
 * line(). LogStream's buffer collects characters until a newline, and flushPartial() sends
 * whatever is left.
 */
#include "platform/log.h"

#include <cstdio>

namespace sorvane {

void Log::text(const std::string& text) {
  size_t start = 0;
  // The start == 0 term makes empty text log one empty line. A trailing newline adds no empty
  // line, since the loop ends when start reaches the size.
  while (start < text.size() || start == 0) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      line(text.substr(start));
      return;
    }
    line(text.substr(start, end - start));
    start = end + 1;
  }
}

void StdoutLog::line(const std::string& text) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void MemoryLog::line(const std::string& text) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.push_back(text);
  }
  // The next log is called after the lock is released, so this log's mutex is not held while the
  // next one writes.
  if (next_) next_->line(text);
}

std::vector<std::string> MemoryLog::lines() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return lines_;
}

void LogStream::Buffer::flushPartial() {
  if (pending_.empty()) return;
  log_.line(pending_);
  pending_.clear();
}

LogStream::Buffer::int_type LogStream::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  xsputn(&ch, 1);
  return c;
}

std::streamsize LogStream::Buffer::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) {
    if (s[i] == '\n') {
      log_.line(pending_);
      pending_.clear();
    } else {
      pending_.push_back(s[i]);
    }
  }
  return n;
}

}  // namespace sorvane
