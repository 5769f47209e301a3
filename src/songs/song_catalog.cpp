#include "songs/song_catalog.h"

#include <cctype>
#include <cmath>

#include "platform/dir_list.h"
#include "settings/xml_settings.h"

namespace sorvane {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string xmlTitle(const std::string& path, const std::string& fallback) {
  XmlSettings xml;
  if (!xml.load(path) || !xml.pushTag("song")) return fallback;
  return xml.getValue("title", std::string("Unknown Title"));
}

std::string folderLabel(const DirEntry& e) {
  XmlSettings xml;
  if (!xml.load(e.path + "/folderName.txt")) return e.name + "/";
  return xml.getValue("name", std::string("Untitled Folder")) + "/";
}

}  // namespace

void labelFromFileName(const std::string& fileName, std::string& label, int& level) {
  size_t dash = fileName.find('-');
  size_t from = dash == std::string::npos ? 0 : dash + 1;
  size_t dot = fileName.find('.', from);
  label = fileName.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
  level = 0;
  if (dash == 1 && std::isdigit(static_cast<unsigned char>(fileName[0]))) level = fileName[0] - '0';
}

SongCatalog::SongCatalog(std::string root, std::string userRoot) : userRoot_(std::move(userRoot)) {
  while (userRoot_.size() > 1 && userRoot_.back() == '/') userRoot_.pop_back();
  stack_.push_back(std::move(root));
}

void SongCatalog::build(const std::string& path) {
  std::vector<DirEntry> listing;
  listDirectory(path, {"csv", "xml"}, listing, true);
  entries_.clear();
  for (const DirEntry& d : listing) {
    CatalogEntry e;
    e.path = d.path;
    if (d.isDirectory) {
      e.kind = CatalogEntry::Kind::Folder;
      e.label = folderLabel(d);
    } else {
      labelFromFileName(d.name, e.label, e.level);
      size_t dot = d.name.find_last_of('.');
      if (lower(d.name.substr(dot + 1)) == "xml") e.label = xmlTitle(d.path, e.label);
    }
    entries_.push_back(std::move(e));
  }
  // The user's songs come after the shipped folders, at the root only.
  if (path == stack_.front() && !userRoot_.empty()) {
    std::vector<DirEntry> mine;
    listDirectory(userRoot_, {"csv", "xml"}, mine, true);
    if (!mine.empty()) {
      CatalogEntry e;
      e.kind = CatalogEntry::Kind::Folder;
      e.path = userRoot_;
      XmlSettings xml;
      e.label = xml.load(userRoot_ + "/folderName.txt")
                    ? xml.getValue("name", std::string("Untitled Folder")) + "/"
                    : std::string(kUserFolderLabel);
      entries_.push_back(std::move(e));
    }
  }
  layout();
  selected_ = -1;
}

void SongCatalog::layout() {
  int n = static_cast<int>(entries_.size());
  grid_ = static_cast<int>(std::sqrt(static_cast<double>(n + 1)));
  if (grid_ * grid_ < n + 1) ++grid_;
  const float c = static_cast<float>(grid_);
  for (int i = 0; i < n; ++i) {
    CatalogEntry& e = entries_[static_cast<size_t>(i)];
    e.centreX = (static_cast<float>(i % grid_) + 0.5f) / c * 0.6f;
    e.centreY = (static_cast<float>(i / grid_) + 0.55f) / c * 0.9f;
    e.size = 0.43f / c;
  }
  playFree_ = CatalogEntry();
  playFree_.label = "Play Free";
  playFree_.centreX = (c - 1 + 0.5f) / c * 0.6f;
  playFree_.centreY = (c - 1 + 0.55f) / c * 0.98f;
  playFree_.size = 0.47f / c;
}

void SongCatalog::selectEntry(int index) {
  if (index >= 0 && index < static_cast<int>(entries_.size())) selected_ = index;
}

void SongCatalog::selectPlayFree() { selected_ = -1; }

const CatalogEntry* SongCatalog::selectedEntry() const {
  return selected_ < 0 ? nullptr : &entries_[static_cast<size_t>(selected_)];
}

SongCatalog::Action SongCatalog::select() {
  const CatalogEntry* e = selectedEntry();
  if (!e) {
    lastLoaded_ = -1;
    return Action::PlayFree;
  }
  if (e->kind == CatalogEntry::Kind::Folder) {
    stack_.push_back(e->path);
    build(e->path);
    lastLoaded_ = -1;
    return Action::EnteredFolder;
  }
  if (selected_ == lastLoaded_) return Action::None;
  lastLoaded_ = selected_;
  return Action::LoadExercise;
}

bool SongCatalog::back() {
  if (atRoot()) return false;
  stack_.pop_back();
  build(stack_.back());
  lastLoaded_ = -1;
  return true;
}

void SongCatalog::loadFailed(bool midiMissing) {
  if (!midiMissing) return;
  selected_ = -1;
  lastLoaded_ = -1;
}

}  // namespace sorvane
