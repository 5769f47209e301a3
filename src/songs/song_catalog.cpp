/*
 * Builds the catalog model one folder at a time. It lists exercise files and sub-folders, sorts
 * them in natural order, labels each one from its file name, an XML title or a folderName.txt, and
 * lays them out on the grid. select() grows the folder stack and back() shrinks it, and each
 * rebuilds the listing, which resets the page and selects Play Free. lastLoaded_ keeps select()
 * from reloading the loaded exercise until a folder change, Play Free or a missing MIDI file
 * clears it.
 */
#include "songs/song_catalog.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fstream>

#include "platform/dir_list.h"
#include "settings/xml_settings.h"
#include "songs/midi_file.h"
#include "songs/midi_song.h"

namespace sorvane {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string xmlTitle(const std::string& path, const std::string& fallback) {
  XmlSettings xml;
  // A missing file or "song" tag keeps the file-name label; a "song" without a "title" gives
  // "Unknown Title".
  if (!xml.load(path) || !xml.pushTag("song")) return fallback;
  return xml.getValue("title", std::string("Unknown Title"));
}

// The MIDI file an exercise names: "midiFile" of an XML exercise, the
// ".mid" name in a text exercise's "{...}" header. Empty when none.
std::string namedMidiFile(const std::string& path, bool xmlFile) {
  // The folder part keeps its slash; a path with no '/' gives an empty folder, since npos + 1 is
  // 0.
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  if (xmlFile) {
    XmlSettings xml;
    if (!xml.load(path) || !xml.pushTag("song")) return {};
    const std::string midi = xml.getValue("midiFile", std::string());
    return midi.empty() ? std::string() : folder + midi;
  }
  std::ifstream in(path, std::ios::binary);
  std::string header;
  if (!std::getline(in, header) || header.empty() || header[0] != '{') return {};
  // Drops the '{' and everything from the first '}'; with no '}' the rest of the line is kept,
  // e.g. "{a.mid;x}" becomes "a.mid;x".
  header = header.substr(1, header.find('}') == std::string::npos ? std::string::npos : header.find('}') - 1);
  for (size_t from = 0; from <= header.size();) {
    size_t semi = header.find(';', from);
    std::string name = header.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
    const std::string low = lower(name);
    // The first ';'-separated name ending in .mid or .midi, in any case, wins; a bare ".mid" is
    // too short to count.
    if (low.size() > 4 && (low.compare(low.size() - 4, 4, ".mid") == 0 || low.compare(low.size() - 5, 5, ".midi") == 0))
      return folder + name;
    if (semi == std::string::npos) break;
    from = semi + 1;
  }
  return {};
}

// True when the song's MIDI file would give no melody: no track is named
// "eye" and the first track, which is then the melody, has no notes (a tempo
// track, as most MIDI files from elsewhere have).
bool lacksMelodyTrack(const std::string& midiPath) {
  if (midiPath.empty()) return false;
  MidiFile file;
  if (!file.load(midiPath) || file.tracks().empty()) return false;
  for (const MidiTrack& t : file.tracks())
    if (isMelodyTrackName(midiTrackName(t))) return false;
  for (const TrackEvent& te : file.tracks().front().events) {
    if (!te.event || te.event->kind() != EventKind::Midi) continue;
    const auto& m = static_cast<const MidiEvent&>(*te.event);
    // A note-on counts as a note only with a velocity above 0.
    if (m.type() == 0x90 && m.velocity() > 0) return false;
  }
  return true;
}

std::string folderLabel(const DirEntry& e) {
  XmlSettings xml;
  // folderName.txt is read as XML for its "name" value; without it the directory name is used.
  if (!xml.load(e.path + "/folderName.txt")) return e.name + "/";
  return xml.getValue("name", std::string("Untitled Folder")) + "/";
}

}  // namespace

void labelFromFileName(const std::string& fileName, std::string& label, int& level) {
  // The label is the text after the first '-' up to the next '.': "12-Waltz.csv" gives "Waltz" but
  // level 0, because a level needs a single digit before a dash at index 1.
  size_t dash = fileName.find('-');
  size_t from = dash == std::string::npos ? 0 : dash + 1;
  size_t dot = fileName.find('.', from);
  label = fileName.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
  level = 0;
  if (dash == 1 && std::isdigit(static_cast<unsigned char>(fileName[0]))) level = fileName[0] - '0';
}

bool naturalLess(const std::string& a, const std::string& b) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && digit(a[ie])) ++ie;
      while (je < b.size() && digit(b[je])) ++je;
      // Leading zeros aside, the longer run is the larger number.
      size_t is = i, js = j;
      while (is + 1 < ie && a[is] == '0') ++is;
      while (js + 1 < je && b[js] == '0') ++js;
      if (ie - is != je - js) return ie - is < je - js;
      const int c = a.compare(is, ie - is, b, js, je - js);
      if (c != 0) return c < 0;
      i = ie;
      j = je;
    } else {
      // Other characters compare as unsigned bytes, so upper case sorts before lower case.
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i;
      ++j;
    }
  }
  // When one string runs out, the one with less left sorts first; strings that are equal up to
  // here, such as "007" and "7", fall back to plain comparison.
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  return a < b;  // "01" and "1" in a fixed order
}

SongCatalog::SongCatalog(std::string root) { stack_.push_back(std::move(root)); }

void SongCatalog::build(const std::string& folder) {
  // A copy: the caller may pass the path of one of the entries cleared below.
  const std::string path = folder;
  std::vector<DirEntry> listing;
  listDirectory(path, {"csv", "xml"}, listing, true);
  std::stable_sort(listing.begin(), listing.end(),
                   [](const DirEntry& a, const DirEntry& b) { return naturalLess(a.name, b.name); });
  entries_.clear();
  page_ = 0;
  for (const DirEntry& d : listing) {
    CatalogEntry e;
    e.path = d.path;
    if (d.isDirectory) {
      e.kind = CatalogEntry::Kind::Folder;
      e.label = folderLabel(d);
    } else {
      labelFromFileName(d.name, e.label, e.level);
      size_t dot = d.name.find_last_of('.');
      // The extension after the last dot, lowercased; anything but xml is read as a text exercise.
      const bool xmlFile = lower(d.name.substr(dot + 1)) == "xml";
      if (xmlFile) e.label = xmlTitle(d.path, e.label);
      // Said on the button: the song would have an empty melody.
      if (lacksMelodyTrack(namedMidiFile(d.path, xmlFile))) e.label += kNoMelodyMark;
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
  // The smallest side c with c * c >= n + 1, which leaves one cell for Play Free: 8 entries give 3
  // and 9 give 4.
  grid_ = static_cast<int>(std::sqrt(static_cast<double>(n + 1)));
  if (grid_ * grid_ < n + 1) ++grid_;
  // When paged, 13 entries fill cells 0 to 12, previous and next take 13 and 14, and Play Free
  // takes 15.
  if (paged()) grid_ = 4;
  const float c = static_cast<float>(grid_);
  const auto place = [&](CatalogEntry& e, int cell) {
    e.centreX = (static_cast<float>(cell % grid_) + 0.5f) / c * 0.6f;
    e.centreY = (static_cast<float>(cell / grid_) + 0.55f) / c * 0.9f;
    e.size = 0.43f / c;
  };
  for (int i = 0; i < n; ++i) place(entries_[static_cast<size_t>(i)], paged() ? i % kPageEntries : i);
  previous_ = CatalogEntry();
  previous_.label = "previous";
  // Placed in cells 13 and 14 on every layout; on a 4 x 4 grid these are the two cells before Play
  // Free.
  place(previous_, kPageEntries);
  next_ = CatalogEntry();
  next_.label = "next";
  place(next_, kPageEntries + 1);
  playFree_ = CatalogEntry();
  playFree_.label = "Play Free";
  // The last column and row, with a larger row factor (0.98 against the entries' 0.9).
  playFree_.centreX = (c - 1 + 0.5f) / c * 0.6f;
  playFree_.centreY = (c - 1 + 0.55f) / c * 0.98f;
  playFree_.size = 0.47f / c;
}

int SongCatalog::pageCount() const {
  const int n = static_cast<int>(entries_.size());
  // Ceiling division: 26 entries make 2 pages and 27 make 3.
  return paged() ? (n + kPageEntries - 1) / kPageEntries : 1;
}

bool SongCatalog::nextPage() {
  if (page_ + 1 >= pageCount()) return false;
  ++page_;
  return true;
}

bool SongCatalog::previousPage() {
  if (page_ == 0) return false;
  --page_;
  return true;
}

void SongCatalog::selectEntry(int index) {
  if (index >= 0 && index < static_cast<int>(entries_.size())) selected_ = index;
}

void SongCatalog::selectPlayFree() { selected_ = -1; }

const CatalogEntry* SongCatalog::selectedEntry() const {
  // selected_ is either -1 or a valid index: build resets it and selectEntry checks the range.
  return selected_ < 0 ? nullptr : &entries_[static_cast<size_t>(selected_)];
}

SongCatalog::Action SongCatalog::select() {
  const CatalogEntry* e = selectedEntry();
  if (!e) {
    lastLoaded_ = -1;
    return Action::PlayFree;
  }
  if (e->kind == CatalogEntry::Kind::Folder) {
    // Pushed before build, so shownFolder() already names the new folder; build also selects Play
    // Free.
    stack_.push_back(e->path);
    build(e->path);
    lastLoaded_ = -1;
    return Action::EnteredFolder;
  }
  // Selecting the loaded entry again does nothing until lastLoaded_ is cleared.
  if (selected_ == lastLoaded_) return Action::None;
  lastLoaded_ = selected_;
  return Action::LoadExercise;
}

bool SongCatalog::back() {
  if (atRoot()) return false;
  stack_.pop_back();
  // Rebuilds the parent; at the root the user folder is appended again.
  build(stack_.back());
  lastLoaded_ = -1;
  return true;
}

void SongCatalog::loadFailed(bool midiMissing) {
  // Other failures keep lastLoaded_, so Select on the same entry then returns None.
  if (!midiMissing) return;
  selected_ = -1;
  lastLoaded_ = -1;
}

SongCatalog::SongCatalog(std::string root, std::string userRoot) : SongCatalog(std::move(root)) {
  // Trailing slashes are stripped below ("songs//" becomes "songs"), but a lone "/" is kept.
  userRoot_ = std::move(userRoot);
  while (userRoot_.size() > 1 && userRoot_.back() == '/') userRoot_.pop_back();
}

}  // namespace sorvane
