// The default song library in the build's resource folder: every exercise
// loads without a message, and every melody entry lands on its key layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "songs/exercise_keyboard.h"
#include "songs/exercise_loader.h"
#include "songs/song_catalog.h"
#include "sound/instrument_catalog.h"

namespace sorvane {
namespace {

using LibraryEnvironment = RecordingExerciseEnvironment;

// Every exercise under `folder`, entering sub-folders as the catalog does.
void collect(SongCatalog& catalog, std::vector<std::string>& out) {
  // The recursion depth follows the folder depth; after back() the parent listing is built again,
  // so index i still names the same entry only while the catalog lists entries in the same order
  // each time.
  for (size_t i = 0; i < catalog.entries().size(); ++i) {
    const CatalogEntry& e = catalog.entries()[i];
    if (e.kind == CatalogEntry::Kind::Exercise) {
      EXPECT_NE(e.label, "Unknown Title") << e.path;
      out.push_back(e.path);
      continue;
    }
    // Any entry that is not an exercise is entered as a folder, and its label must carry the
    // catalog's trailing slash.
    EXPECT_NE(e.label.find('/'), std::string::npos);
    catalog.selectEntry(static_cast<int>(i));
    ASSERT_EQ(catalog.select(), SongCatalog::Action::EnteredFolder);
    collect(catalog, out);
    catalog.back();
  }
}

// The keyboard the song asks for can play each melody entry: its key is used,
// or its semitone key exists and is playable. Greensleeves needs two of them
// (F sharp and G sharp).
// Returns whether the song was Greensleeves.
bool expectEveryEntryPlayable(const std::string& path, const Exercise& ex, const ExerciseKeyboard& k) {
  // Key flags hold one slot more than the key count, for indexes 0 to keyCount.
  EXPECT_EQ(k.keyUsed.size(), static_cast<size_t>(k.keyCount) + 1) << path;
  if (k.semitoneMark.size() != k.keyUsed.size() || k.layouts.empty()) {
    ADD_FAILURE() << path << ": key lists of different sizes";
    return false;
  }
  const KeyLayout& l = k.layouts.front();
  std::set<int> semitonePitches;
  for (const ExerciseNote& n : ex.melody) {
    if (n.keyIndex == kRestKey) continue;
    if (n.keyIndex >= 0) {
      EXPECT_TRUE(k.keyUsed[static_cast<size_t>(n.keyIndex)]) << path << ": key " << n.keyIndex;
      continue;
    }
    // A negative index names the semitone above key -index: with root 60 and offsets {0, 2, 4, 5,
    // ...}, index -4 gives (60 + 5 + 1) % 12 = 6.
    EXPECT_TRUE(k.semitonesOn) << path;
    EXPECT_EQ(k.semitoneMark[static_cast<size_t>(-n.keyIndex)], 1u) << path << ": key " << n.keyIndex;
    semitonePitches.insert((l.root + l.offsets[static_cast<size_t>(-n.keyIndex - 1)] + 1) % 12);
  }
  // Only the Greensleeves file gets the count check, and its true return lets the test require
  // that file exactly once.
  if (path.find("Greensleeves") == std::string::npos) return false;
  EXPECT_EQ(std::count(k.semitoneMark.begin(), k.semitoneMark.end(), 1u), 2);
  EXPECT_EQ(semitonePitches, (std::set<int>{6, 8}));
  return true;
}

TEST(SongLibrary, EveryDefaultSongLoadsCleanlyOntoItsLayout) {
  std::string resources = std::string(SORVANE_RESOURCE_DIR) + "/";
  SongCatalog catalog(resources + "catalog");
  catalog.buildRoot();
  // Without built resources the catalog is empty, and the test is skipped rather than failed.
  if (catalog.entries().empty()) GTEST_SKIP() << "song library not built";
  std::vector<std::string> exercises;
  collect(catalog, exercises);
  EXPECT_GE(exercises.size(), 12u);

  InstrumentCatalog instruments;
  // The empty callback drops instrument load messages; only the names are passed on to the
  // recording environment.
  instruments.load(resources, [](const std::string&) {});
  LibraryEnvironment env;
  for (const InstrumentEntry& e : instruments.entries()) env.names.push_back(e.name);
  int drumSongs = 0, lyricSongs = 0, greensleeves = 0;
  for (const std::string& path : exercises) {
    Exercise ex;
    ExerciseSettings set;
    MidiSong song;
    ExerciseParameters par;
    ManualClock clock;
    // Fresh exercise, settings, song and parameter objects for each file keep one load from
    // carrying into the next.
    ExerciseLoader loader(ex, set, song, par, env, clock);
    ASSERT_EQ(loader.load(path), ExerciseLoader::Result::Loaded) << path;
    EXPECT_TRUE(loader.messages().empty()) << path << ": " << loader.messages()[0];
    ASSERT_FALSE(ex.layouts.empty()) << path;
    ASSERT_FALSE(ex.melody.empty()) << path;
    const int keys = static_cast<int>(ex.layouts[0].offsets.size());
    for (const ExerciseNote& n : ex.melody) {
      // Positive indexes may equal the key count, while semitone indexes must stay below it.
      bool onLayout = n.keyIndex == kRestKey || (n.keyIndex >= 0 && n.keyIndex <= keys) ||
                      (n.keyIndex < 0 && -n.keyIndex < keys);
      EXPECT_TRUE(onLayout) << path << ": key " << n.keyIndex << " at " << n.start;
    }
    for (const AccompanimentTrack& t : song.tracks) {
      // Every accompaniment track must name an instrument other than the default one.
      EXPECT_NE(t.instrument, kDefaultAccompanimentInstrument) << path << ": track " << t.name;
      drumSongs += t.name == "Drumset";
    }
    lyricSongs += !ex.lyrics.empty() || (!ex.melody.empty() && !ex.melody[1].lyric.empty());
    greensleeves += expectEveryEntryPlayable(path, ex, exerciseKeyboard(ex, set, par));
  }
  EXPECT_EQ(greensleeves, 1);
  EXPECT_GE(drumSongs, 2);
  EXPECT_GE(lyricSongs, 3);
}

}  // namespace
}  // namespace sorvane
