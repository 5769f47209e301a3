#pragma once
// Button label text: ';' separates lines. Pure functions, any thread.

#include <string>
#include <vector>

namespace sorvane {

// The label made from a button's text: '|' becomes ';', and a label of more
// than 17 characters without ';' gets one line break at the first blank from
// a third of its length up to 66 % of it (inserted there when no blank is
// found). The break never splits a multi-byte character.
std::string prepareLabel(const std::string& text);

// The lines of a label, broken at ';' and at '\n'; an empty label has no lines.
std::vector<std::string> labelLines(const std::string& label);

}  // namespace sorvane
