#pragma once
// Messages of the configuration readers: each entry is printed as one line
// to the log (standard output). Problems read "file:line: message".

#include <ostream>
#include <string>
#include <vector>

#include "platform/file_read.h"

namespace sorvane {

struct ConfigMessages {
  std::vector<std::string> lines;
  int problems = 0;  // entries that report a fault (not comments or notices)

  void note(const std::string& text) { lines.push_back(text); }
  void problem(const std::string& file, int line, const std::string& text) {
    lines.push_back(file + ":" + std::to_string(line) + ": " + text);
    ++problems;
  }
  void problem(const std::string& file, const std::string& text) {
    lines.push_back(file + ": " + text);
    ++problems;
  }
  // A file that exists but cannot be read: its message already names it.
  void unreadable(const FileReadResult& r) {
    lines.push_back(r.error);
    ++problems;
  }
  void print(std::ostream& out) const {
    for (const std::string& l : lines) out << l << "\n";
  }
};

// Reads a whole text file of at most kMaxTextFileBytes. False when it cannot
// be read; *why (when given) then tells a missing file from a broken one.
bool readTextFile(const std::string& path, std::string* text, FileReadResult* why = nullptr);

}  // namespace sorvane
