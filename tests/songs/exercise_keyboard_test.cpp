// The keyboard a loaded exercise asks for.

#include "songs/exercise_keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "songs/exercise_loader.h"
#include "sound/instrument_catalog.h"

namespace sorvane {
namespace {

TEST(ExerciseKeyboard, ShippedGreensleevesGetsItsTwoSemitoneKeys) {
  const std::string resources = std::string(SORVANE_RESOURCE_DIR) + "/";
  const std::string path = resources + "catalog/3-Hymns and Ballads/3-Greensleeves.xml";
  if (!fileExists(path)) GTEST_SKIP() << "song library not built";
  InstrumentCatalog instruments;
  instruments.load(resources, [](const std::string&) {});
  RecordingExerciseEnvironment env;
  for (const InstrumentEntry& e : instruments.entries()) env.names.push_back(e.name);
  Exercise ex;
  ExerciseSettings set;
  MidiSong song;
  ExerciseParameters par;
  ManualClock clock;
  ExerciseLoader loader(ex, set, song, par, env, clock);
  ASSERT_EQ(loader.load(path), ExerciseLoader::Result::Loaded);

  const ExerciseKeyboard k = exerciseKeyboard(ex, set, par);
  ASSERT_FALSE(k.layouts.empty());
  EXPECT_EQ(k.keyCount, static_cast<int>(k.layouts[0].offsets.size()));
  ASSERT_EQ(k.semitoneMark.size(), static_cast<size_t>(k.keyCount) + 1);
  ASSERT_EQ(k.keyUsed.size(), k.semitoneMark.size());
  EXPECT_TRUE(k.semitonesOn);
  EXPECT_EQ(std::count(k.semitoneMark.begin(), k.semitoneMark.end(), 1u), 2);
  // Every melody entry can be played: its key is used or its semitone key playable.
  const KeyLayout& l = k.layouts[0];
  std::set<int> semitoneNotes;
  for (const ExerciseNote& n : ex.melody) {
    if (n.keyIndex == kRestKey) continue;
    if (n.keyIndex >= 0) {
      EXPECT_TRUE(k.keyUsed[static_cast<size_t>(n.keyIndex)]) << n.keyIndex;
    } else {
      EXPECT_EQ(k.semitoneMark[static_cast<size_t>(-n.keyIndex)], 1u) << n.keyIndex;
      semitoneNotes.insert((l.root + l.offsets[static_cast<size_t>(-n.keyIndex - 1)] + 1) % 12);
    }
  }
  EXPECT_EQ(semitoneNotes, (std::set<int>{6, 8}));  // F sharp and G sharp
  EXPECT_FALSE(k.chordScale.empty());
}

TEST(ExerciseKeyboard, CarriesRotationChordsAndKeySignature) {
  Exercise ex;
  ex.layouts = {KeyLayout{"", 55, {0, 2, 4, 5, 7, 9, 11}, 0, true}};
  ex.keyState.used = {true, true, false, true, false, false, false, false};
  ex.keyState.semitoneMarker = {0, 0, 0, 2, 0, 0, 0, 0};
  ExerciseSettings set;
  set.rotate = true;
  set.rotationAngle = 4.71238898038469f;
  set.chordsPresent = true;
  set.chords = {ChordDef{"G", {55, 59, 62}, 55}};
  set.diatonicNotes = {0, 2, 4, 5, 7, 9, 11, 12};
  ExerciseParameters par;
  par.numberOfKeys = 7;
  par.chordsToggle = true;
  struct Case {
    Accidentals accidentals;
    bool sharps;
  } cases[] = {{Accidentals::Sharps, true}, {Accidentals::Flats, false}, {Accidentals::Unknown, false}};
  for (const Case& c : cases) {
    set.accidentals = c.accidentals;
    const ExerciseKeyboard k = exerciseKeyboard(ex, set, par);
    EXPECT_EQ(k.keySignatureSharps, c.sharps);
    EXPECT_TRUE(k.rotated);
    EXPECT_FLOAT_EQ(k.rotation, 4.71238898038469f);
    ASSERT_EQ(k.chords.size(), 1u);
    EXPECT_TRUE(k.chordsToggle);
    EXPECT_EQ(k.chordScale, set.diatonicNotes);
    EXPECT_TRUE(k.semitonesOn);  // one dimmed semitone key is shown
    EXPECT_EQ(k.keyUsed, ex.keyState.used);
  }
}

}  // namespace
}  // namespace sorvane
