#pragma once
// A small settings-style view of an XML document, used by "sounds.xml",
// exercise files and "folderName.txt": load, ask whether a tag exists, count
// tags, read the n-th tag's value with a default, and enter and leave a tag.
// Tag names are looked up among the children of the current level.
// Not thread-safe; one owner at a time.

#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
class XMLNode;
}  // namespace tinyxml2

namespace sorvane {

class XmlSettings {
 public:
  XmlSettings();
  ~XmlSettings();
  XmlSettings(const XmlSettings&) = delete;
  XmlSettings& operator=(const XmlSettings&) = delete;

  // Reads a regular file of at most kMaxTextFileBytes. On failure returns
  // false and error() names the file, and the line when the XML is malformed.
  bool load(const std::string& path);
  bool loadFromString(const std::string& text, const std::string& nameForMessages = "<memory>");
  const std::string& error() const { return error_; }

  bool tagExists(const std::string& tag, int which = 0) const;
  int getNumTags(const std::string& tag) const;
  std::string getValue(const std::string& tag, const std::string& defaultValue, int which = 0) const;
  int getValue(const std::string& tag, int defaultValue, int which = 0) const;
  double getValue(const std::string& tag, double defaultValue, int which = 0) const;
  // Attribute of the n-th tag, or the default.
  std::string getAttribute(const std::string& tag, const std::string& attribute,
                           const std::string& defaultValue, int which = 0) const;

  // Makes the n-th `tag` the current level. Returns false (and stays) when absent.
  bool pushTag(const std::string& tag, int which = 0);
  // Back to the enclosing level; false at the top.
  bool popTag();
  int level() const { return static_cast<int>(stack_.size()); }

 private:
  void reset();
  const tinyxml2::XMLElement* find(const std::string& tag, int which) const;
  const tinyxml2::XMLNode* current() const;

  std::unique_ptr<tinyxml2::XMLDocument> doc_;
  std::vector<const tinyxml2::XMLElement*> stack_;
  std::string error_;
};

}  // namespace sorvane
