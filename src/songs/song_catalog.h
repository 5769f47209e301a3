#pragma once
// The song catalog's model: the folder stack, the listing of the shown folder
// (exercises and sub-folders, sorted), the square grid they are laid out on,
// their labels, and what Select, Back and Play Free do. Drawing and dwell
// buttons live in the catalog page; this part is headless. Main thread only.

#include <string>
#include <vector>

namespace sorvane {

struct CatalogEntry {
  enum class Kind { Exercise, Folder };
  Kind kind = Kind::Exercise;
  std::string path;
  std::string label;  // ';' or '|' may separate lines; folders end in '/'
  int level = 0;      // 0 = none shown
  float centreX = 0, centreY = 0, size = 0;  // fractions of the window / reference length
};

// Label and level from an exercise file name ("2-Ode to Joy.csv" -> level 2,
// "Ode to Joy").
void labelFromFileName(const std::string& fileName, std::string& label, int& level);

// File-name order with numbers compared as numbers: "2-x" before "10-x".
bool naturalLess(const std::string& a, const std::string& b);

class SongCatalog {
 public:
  enum class Action {
    None,           // nothing to do (no selection, or the loaded exercise again)
    PlayFree,       // stop the run and return to free play
    EnteredFolder,  // the grid now shows the selected folder; the screen stays open
    LoadExercise,   // load selectedEntry().path; call loadFailed(true) if its MIDI is missing
  };

  // `root` is the resource folder + "catalog"; `userRoot` the user's own song
  // folder (the user data folder + "catalog"), shown at the end of the root
  // listing as one more folder when it holds anything; empty for none.
  explicit SongCatalog(std::string root);
  SongCatalog(std::string root, std::string userRoot);

  // The label of the user's folder when it has no "folderName.txt".
  static constexpr const char* kUserFolderLabel = "My Songs/";
  // Added to the label of a song whose MIDI file has no track named "eye" and
  // so no melody (sorvane import-midi --melody-track makes one).
  static constexpr const char* kNoMelodyMark = ";(no \"eye\" track)";

  // Lists `path` and rebuilds the grid; Play Free is selected afterwards.
  void build(const std::string& folder);
  void buildRoot() { build(stack_.front()); }

  // Grid entries (in listing order) and the grid's side c. A folder of more
  // than kMaxUnpaged entries shows kPageEntries at a time on a 4 x 4 grid,
  // with "previous" and "next" in the two cells before Play Free; each
  // entry's place is its place on its page.
  static constexpr int kMaxUnpaged = 15;
  static constexpr int kPageEntries = 13;
  const std::vector<CatalogEntry>& entries() const { return entries_; }
  int gridSize() const { return grid_; }
  const CatalogEntry& playFree() const { return playFree_; }
  bool paged() const { return static_cast<int>(entries_.size()) > kMaxUnpaged; }
  int page() const { return page_; }
  int pageCount() const;
  bool onPage(int index) const { return !paged() || index / kPageEntries == page_; }
  // Turns the page; false when there is none that way.
  bool nextPage();
  bool previousPage();
  const CatalogEntry& previousButton() const { return previous_; }
  const CatalogEntry& nextButton() const { return next_; }

  // An entry button fired: it becomes the only selection. The caller sets the
  // transpose value to 0.
  void selectEntry(int index);
  // The Play Free button fired (the caller also resets the mode selector and
  // the number of keys).
  void selectPlayFree();
  // The Select button fired.
  Action select();
  // The Back button fired; false at the root.
  bool back();
  // The exercise load named by LoadExercise came back: a missing MIDI file
  // selects Play Free and forgets the loaded entry.
  void loadFailed(bool midiMissing);

  bool playFreeSelected() const { return selected_ < 0; }
  int selectedIndex() const { return selected_; }
  const CatalogEntry* selectedEntry() const;
  int lastLoaded() const { return lastLoaded_; }
  bool atRoot() const { return stack_.size() < 2; }
  const std::string& shownFolder() const { return stack_.back(); }

 private:
  void layout();

  std::string userRoot_;
  std::vector<std::string> stack_;
  std::vector<CatalogEntry> entries_;
  CatalogEntry playFree_, previous_, next_;
  int grid_ = 1;
  int page_ = 0;
  int selected_ = -1;  // -1 = Play Free
  int lastLoaded_ = -1;
};

}  // namespace sorvane
