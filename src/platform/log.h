#pragma once
// The program's one log type. Every module that reports something takes a
// LogLine (one line, no trailing newline); the application hands out lines
// that end in its Log. The GUI program's Log writes to standard output, which
// is redirected to "logFile.txt"; the headless runner keeps the lines for its
// report; tests keep them to compare.
//
// Threads: line() may be called from any thread; implementations serialise.

#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace sorvane {

using LogLine = std::function<void(const std::string& line)>;

class Log {
 public:
  virtual ~Log() = default;
  virtual void line(const std::string& text) = 0;  // [any]
  // Text that may hold several lines ("a\nb\n" is two lines).
  void text(const std::string& text);
  // A LogLine bound to this log; the log must outlive it. Messages written
  // with their own line ends are split into lines.
  LogLine sink() {
    return [this](const std::string& t) { text(t); };
  }
};

// Writes each line to standard output and flushes it.
class StdoutLog final : public Log {
 public:
  void line(const std::string& text) override;

 private:
  std::mutex mutex_;
};

// Keeps every line; optionally passes each one on.
class MemoryLog final : public Log {
 public:
  explicit MemoryLog(Log* next = nullptr) : next_(next) {}
  void line(const std::string& text) override;
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  Log* next_;
};

// An ostream whose complete lines go to a Log, for the readers that print
// their messages to a stream. Not thread-safe itself: one writer at a time.
class LogStream final : public std::ostream {
 public:
  explicit LogStream(Log& log) : std::ostream(&buffer_), buffer_(log) {}
  ~LogStream() override { buffer_.flushPartial(); }

 private:
  class Buffer final : public std::streambuf {
   public:
    explicit Buffer(Log& log) : log_(log) {}
    void flushPartial();

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

   private:
    Log& log_;
    std::string pending_;
  };
  Buffer buffer_;
};

}  // namespace sorvane
