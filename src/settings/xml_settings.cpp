/*
 * Wraps a tinyxml2 document as settings read through a cursor: a stack of pushed elements whose
 * top is the node that lookups search, starting from the document itself. load reads a file and
 * loadFromString parses text; both reset first and leave a message in error_ on failure. Lookups
 * take the which-th child element with a given tag, counted from 0, and return the caller's
 * default when the element or its text is missing. The caller must balance pushTag and popTag to
 * get back to the level above.
 */
#include "settings/xml_settings.h"

#include <tinyxml2.h>

#include <charconv>
#include <cstdlib>

#include "platform/file_read.h"

namespace sorvane {

namespace {

// Text runs collapsed like the first XML library this program used, so
// values read from the shipped files stay the same.
std::unique_ptr<tinyxml2::XMLDocument> newDocument() {
  // The true argument lets tinyxml2 translate entities such as &amp;.
  return std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::COLLAPSE_WHITESPACE);
}

const char* describe(tinyxml2::XMLError e) {
  switch (e) {
    case tinyxml2::XML_ERROR_EMPTY_DOCUMENT: return "the document is empty";
    case tinyxml2::XML_ERROR_MISMATCHED_ELEMENT: return "an end tag does not match its start tag";
    case tinyxml2::XML_ERROR_PARSING_ELEMENT: return "an element is not closed or is malformed";
    case tinyxml2::XML_ERROR_PARSING_ATTRIBUTE: return "an attribute is malformed";
    case tinyxml2::XML_ERROR_PARSING_TEXT: return "text is malformed";
    case tinyxml2::XML_ERROR_PARSING_COMMENT: return "a comment is not closed";
    case tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED: return "elements are nested too deeply";
    default: return "malformed XML";
  }
}

}  // namespace

XmlSettings::XmlSettings() : doc_(newDocument()) {}
XmlSettings::~XmlSettings() = default;

void XmlSettings::reset() {
  // stack_ holds pointers into the old document, which is destroyed here, so both are replaced
  // together.
  doc_ = newDocument();
  stack_.clear();
  error_.clear();
}

bool XmlSettings::load(const std::string& path) {
  reset();
  std::string text;
  const FileReadResult read = readRegularFile(path, kMaxTextFileBytes, &text);
  if (!read.ok()) {
    error_ = read.status == FileReadStatus::Missing ? path + ": cannot open file" : read.error;
    return false;
  }
  return loadFromString(text, path);
}

bool XmlSettings::loadFromString(const std::string& text, const std::string& nameForMessages) {
  reset();
  const tinyxml2::XMLError e = doc_->Parse(text.data(), text.size());
  if (e != tinyxml2::XML_SUCCESS) {
    // Example: "settings.xml:12: an end tag does not match its start tag".
    error_ = nameForMessages + ":" + std::to_string(doc_->ErrorLineNum()) + ": " + describe(e);
    // A fresh empty document means later lookups find nothing and return their defaults rather
    // than reading a half-parsed tree.
    doc_ = newDocument();
    return false;
  }
  return true;
}

const tinyxml2::XMLNode* XmlSettings::current() const {
  if (stack_.empty()) return doc_.get();
  return stack_.back();
}

const tinyxml2::XMLElement* XmlSettings::find(const std::string& tag, int which) const {
  // Negative indices find nothing; which 2 means the third matching child.
  if (which < 0) return nullptr;
  const tinyxml2::XMLNode* node = current();
  if (!node) return nullptr;
  int n = 0;
  // Only direct children of the current node are searched, in document order.
  for (const tinyxml2::XMLElement* e = node->FirstChildElement(tag.c_str()); e;
       e = e->NextSiblingElement(tag.c_str())) {
    if (n++ == which) return e;
  }
  return nullptr;
}

bool XmlSettings::tagExists(const std::string& tag, int which) const { return find(tag, which) != nullptr; }

int XmlSettings::getNumTags(const std::string& tag) const {
  const tinyxml2::XMLNode* node = current();
  int n = 0;
  if (!node) return 0;
  for (const tinyxml2::XMLElement* e = node->FirstChildElement(tag.c_str()); e;
       e = e->NextSiblingElement(tag.c_str())) {
    ++n;
  }
  return n;
}

std::string XmlSettings::getValue(const std::string& tag, const std::string& defaultValue,
                                  int which) const {
  const tinyxml2::XMLElement* e = find(tag, which);
  if (!e) return defaultValue;
  const char* text = e->GetText();
  // GetText gives text only when the element's first child is text, so an empty element, or one
  // that opens with a child element, yields the default.
  return text ? std::string(text) : defaultValue;
}

int XmlSettings::getValue(const std::string& tag, int defaultValue, int which) const {
  std::string s = getValue(tag, std::string(), which);
  if (s.empty()) return defaultValue;
  // Like atoi: leading blanks, sign, digits; anything else after is ignored.
  size_t i = s.find_first_not_of(" \t\r\n");
  if (i == std::string::npos) return defaultValue;
  if (s[i] == '+') ++i;
  int v = 0;
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
  // from_chars stops at the first non-digit, so "12px" gives 12; no digits, or a value that
  // overflows int, gives the default.
  return r.ec == std::errc() ? v : defaultValue;
}

double XmlSettings::getValue(const std::string& tag, double defaultValue, int which) const {
  std::string s = getValue(tag, std::string(), which);
  if (s.empty()) return defaultValue;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // strtod skips leading whitespace and reads up to the first character it cannot use, so "2.5x"
  // gives 2.5. The default comes back only when nothing was read.
  return end == s.c_str() ? defaultValue : v;
}

std::string XmlSettings::getAttribute(const std::string& tag, const std::string& attribute,
                                      const std::string& defaultValue, int which) const {
  const tinyxml2::XMLElement* e = find(tag, which);
  if (!e) return defaultValue;
  const char* v = e->Attribute(attribute.c_str());
  return v ? std::string(v) : defaultValue;
}

bool XmlSettings::pushTag(const std::string& tag, int which) {
  const tinyxml2::XMLElement* e = find(tag, which);
  // On failure the stack is unchanged, so the cursor stays where it was.
  if (!e) return false;
  stack_.push_back(e);
  return true;
}

bool XmlSettings::popTag() {
  // Returns false at the document level instead of popping an empty stack.
  if (stack_.empty()) return false;
  stack_.pop_back();
  return true;
}

}  // namespace sorvane
