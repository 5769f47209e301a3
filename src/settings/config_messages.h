#pragma once
// Messages of the configuration readers: each entry is printed as one line
// to the log (standard output). Problems read "file:line: message".

#include <ostream>
#include <string>
#include <vector>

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
  void print(std::ostream& out) const {
    for (const std::string& l : lines) out << l << "\n";
  }
};

// Reads a whole file. False when it cannot be opened.
bool readTextFile(const std::string& path, std::string* text);

}  // namespace sorvane
