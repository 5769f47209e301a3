#include "settings/xml_settings.h"

#include <tinyxml.h>

#include <charconv>
#include <cstdlib>

namespace sorvane {

XmlSettings::XmlSettings() : doc_(std::make_unique<TiXmlDocument>()) {}
XmlSettings::~XmlSettings() = default;

bool XmlSettings::load(const std::string& path) {
  doc_ = std::make_unique<TiXmlDocument>();
  stack_.clear();
  error_.clear();
  if (!doc_->LoadFile(path.c_str())) {
    if (doc_->ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE) {
      error_ = path + ": cannot open file";
    } else {
      error_ = path + ":" + std::to_string(doc_->ErrorRow()) + ": " + doc_->ErrorDesc();
    }
    return false;
  }
  return true;
}

bool XmlSettings::loadFromString(const std::string& text, const std::string& nameForMessages) {
  doc_ = std::make_unique<TiXmlDocument>();
  stack_.clear();
  error_.clear();
  doc_->Parse(text.c_str());
  if (doc_->Error()) {
    error_ = nameForMessages + ":" + std::to_string(doc_->ErrorRow()) + ": " + doc_->ErrorDesc();
    return false;
  }
  return true;
}

const TiXmlNode* XmlSettings::current() const {
  if (stack_.empty()) return doc_.get();
  return stack_.back();
}

const TiXmlElement* XmlSettings::find(const std::string& tag, int which) const {
  if (which < 0) return nullptr;
  const TiXmlNode* node = current();
  if (!node) return nullptr;
  int n = 0;
  for (const TiXmlElement* e = node->FirstChildElement(tag.c_str()); e;
       e = e->NextSiblingElement(tag.c_str())) {
    if (n++ == which) return e;
  }
  return nullptr;
}

bool XmlSettings::tagExists(const std::string& tag, int which) const { return find(tag, which) != nullptr; }

int XmlSettings::getNumTags(const std::string& tag) const {
  const TiXmlNode* node = current();
  int n = 0;
  if (!node) return 0;
  for (const TiXmlElement* e = node->FirstChildElement(tag.c_str()); e;
       e = e->NextSiblingElement(tag.c_str())) {
    ++n;
  }
  return n;
}

std::string XmlSettings::getValue(const std::string& tag, const std::string& defaultValue,
                                  int which) const {
  const TiXmlElement* e = find(tag, which);
  if (!e) return defaultValue;
  const char* text = e->GetText();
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
  return r.ec == std::errc() ? v : defaultValue;
}

double XmlSettings::getValue(const std::string& tag, double defaultValue, int which) const {
  std::string s = getValue(tag, std::string(), which);
  if (s.empty()) return defaultValue;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  return end == s.c_str() ? defaultValue : v;
}

std::string XmlSettings::getAttribute(const std::string& tag, const std::string& attribute,
                                      const std::string& defaultValue, int which) const {
  const TiXmlElement* e = find(tag, which);
  if (!e) return defaultValue;
  const char* v = e->Attribute(attribute.c_str());
  return v ? std::string(v) : defaultValue;
}

bool XmlSettings::pushTag(const std::string& tag, int which) {
  const TiXmlElement* e = find(tag, which);
  if (!e) return false;
  stack_.push_back(e);
  return true;
}

bool XmlSettings::popTag() {
  if (stack_.empty()) return false;
  stack_.pop_back();
  return true;
}

}  // namespace sorvane
