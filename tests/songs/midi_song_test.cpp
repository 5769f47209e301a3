/*
 * Runs MidiSong::build on small files made with smf and TrackBytes and checks what it writes back.
 * That covers the melody as key indices into the exercise, the other tracks as accompaniment with
 * matched instruments, the tempo map, rests and merged repeats, and lyrics. It also covers key
 * layouts derived from the tonality, chord keys, messages, and the log written by load.
 * SongFixture holds every object the song reads or changes. Each test therefore adjusts settings
 * before build and inspects settings, exercise, song and metronomeVolume after it.
 */
#include "songs/midi_song.h"

#include <gtest/gtest.h>

#include <sstream>

#include "midi_bytes.h"
#include "songs/midi_file.h"

namespace sorvane {
namespace {

using test::Bytes;
using test::smf;
using test::TrackBytes;

// ctx is declared after the four objects it is built from, so they are initialized before it.
struct SongFixture {
  ExerciseSettings settings;
  Exercise exercise;
  // Indices used below: Piano 0, Flute 1, Acoustic;Guitar 2, Drumset 3.
  std::vector<std::string> instruments = {"Piano", "Flute", "Acoustic;Guitar", "Drumset"};
  int metronomeVolume = 0;
  MidiSong song;
  MidiSongContext ctx{settings, exercise, instruments, metronomeVolume};

  SongFixture() {
    settings.tonality = "C";
    settings.minimumRest = 0.9f;
  }
  // Passing -1 for low and high leaves the range to build. A failed ASSERT_TRUE returns only from
  // this helper, so the calling test goes on.
  void build(const Bytes& b, int low = -1, int high = -1) {
    MidiFile f;
    ASSERT_TRUE(f.parse(b.data(), b.size(), "t.mid"));
    song.build(f, low, high, ctx);
  }
  std::vector<int> keys() const {
    std::vector<int> k;
    for (const ExerciseNote& n : exercise.melody) k.push_back(n.keyIndex);
    return k;
  }
};

TEST(MidiSong, NamedMelodyInTheMiddleAndAccompanimentAround) {
  SongFixture s;
  // The melody track is named EYE in capitals and sits between two others. Length 2.0 is its two
  // 96-tick notes at division 96.
  s.build(smf(1, 96, {TrackBytes().name(0, "Flute").notes({72}, 96),
                      TrackBytes().name(0, "EYE").notes({60, 62}, 96),
                      TrackBytes().name(0, "Guitar").notes({48}, 96)}));
  EXPECT_TRUE(s.song.melodyFromMidi);
  EXPECT_EQ(s.keys(), (std::vector<int>{1, 2}));
  ASSERT_EQ(s.song.tracks.size(), 2u);
  EXPECT_EQ(s.song.tracks[0].name, "Flute");
  EXPECT_EQ(s.song.tracks[0].instrument, 1);
  EXPECT_EQ(s.song.tracks[1].instrument, kDefaultAccompanimentInstrument);  // "Acoustic;Guitar" does not start with it
  EXPECT_TRUE(s.exercise.instrumentNeeded[1]);
  EXPECT_FALSE(s.exercise.instrumentNeeded[0]);
  EXPECT_EQ(s.song.tracks[0].events.size(), 2u);
  EXPECT_TRUE(s.song.accompanimentPresent);
  EXPECT_FLOAT_EQ(s.song.length, 2.0f);
}

TEST(MidiSong, WithoutANamedTrackTheFirstTrackIsTheMelody) {
  SongFixture s;
  // No track is named for the melody, so the first one takes that role. It holds only a tempo,
  // which leaves the melody empty, while Piano becomes accompaniment on instrument 0.
  s.build(smf(1, 96, {TrackBytes().tempo(0, 500000), TrackBytes().name(0, "Piano").notes({60}, 96)}));
  EXPECT_TRUE(s.song.melodyFromMidi);
  EXPECT_TRUE(s.exercise.melody.empty());
  ASSERT_EQ(s.song.tracks.size(), 1u);
  EXPECT_EQ(s.song.tracks[0].instrument, 0);
}

TEST(MidiSong, InstrumentMatching) {
  struct Case {
    std::string track;
    int instrument;
    int metronomeVolume;
    std::string name;
  } cases[] = {
      {"Piano right hand", 0, 6, "Piano right hand"},
      {"my drums", 3, 2, "Drumset"},
      {"Acoustic Guitar", 2, 6, "Acoustic Guitar"},
      {"Pi", kDefaultAccompanimentInstrument, 6, "Pi"},
      {"Tuba", kDefaultAccompanimentInstrument, 6, "Tuba"},
  };
  // Piano right hand and Acoustic Guitar keep their names on instruments 0 and 2. my drums is
  // renamed Drumset on 3 and sets metronomeVolume to 2 instead of 6. Pi and Tuba fall back to
  // kDefaultAccompanimentInstrument.
  for (const Case& c : cases) {
    SongFixture s;
    s.build(smf(1, 96, {TrackBytes().name(0, "eye"), TrackBytes().name(0, c.track).notes({40}, 96)}));
    ASSERT_EQ(s.song.tracks.size(), 1u) << c.track;
    EXPECT_EQ(s.song.tracks[0].instrument, c.instrument) << c.track;
    EXPECT_EQ(s.song.tracks[0].name, c.name);
    EXPECT_EQ(s.metronomeVolume, c.metronomeVolume) << c.track;
  }
}

TEST(MidiSong, VelocityZeroEndsANote) {
  SongFixture s;
  // A note-on with velocity 0 must end the sounding note. 96 ticks at division 96 give a duration
  // of 1.0.
  s.build(smf(0, 96, {TrackBytes().name(0, "eye").on(0, 60).on(96, 60, 0).on(0, 64).on(96, 64, 0)}));
  EXPECT_EQ(s.keys(), (std::vector<int>{1, 3}));
  EXPECT_FLOAT_EQ(s.exercise.melody[0].duration, 1.0f);
}

TEST(MidiSong, TempoMapAndItsFollowRule) {
  struct Case {
    float tempo, adapt;
    uint32_t first;
    bool follow;
  } cases[] = {
      {120, 0, 500000, true},   // file agrees with the exercise
      {80, 0, 500000, false},   // file differs: the exercise tempo rules
      {120, 120, 600000, true}, // adaptMidiTempo made the file tempo current
  };
  for (const Case& c : cases) {
    SongFixture s;
    s.settings.tempoFloat = c.tempo;
    s.settings.adaptMidiTempo = c.adapt;
    // 500000 microseconds per quarter is 120 bpm and 600000 is 100 bpm. The second tempo, 400000,
    // is 150 bpm and follows a 192-tick note, so it sits at quarter 2.0.
    s.build(smf(0, 96, {TrackBytes().name(0, "eye").tempo(0, c.first).notes({60}, 192).tempo(0, 400000)}));
    EXPECT_EQ(s.song.followTempoMap, c.follow) << c.tempo;
    if (c.follow) {
      ASSERT_EQ(s.song.tempoMap.size(), 2u);
      EXPECT_FLOAT_EQ(s.song.tempoMap[0].bpm, 60000000.0f / c.first);
      EXPECT_FLOAT_EQ(s.song.tempoMap[1].position, 2.0f);
      EXPECT_FLOAT_EQ(s.song.tempoMap[1].bpm, 150.0f);
    } else {
      EXPECT_TRUE(s.song.tempoMap.empty());
    }
  }
}

TEST(MidiSong, TempoValueZeroIsIgnoredWithAMessage) {
  SongFixture s;
  s.settings.tempoFloat = 120;
  // The zero tempo leaves the map empty and yields exactly one message naming track 0.
  s.build(smf(0, 96, {TrackBytes().name(0, "eye").tempo(0, 0).notes({60}, 96)}));
  EXPECT_TRUE(s.song.tempoMap.empty());
  EXPECT_EQ(s.song.messages(), std::vector<std::string>{"track 0: tempo value 0 ignored"});
}

TEST(MidiSong, RepeatsMergesAndRests) {
  // C C (gap 0.5) D (gap 1) E; minimumRest 0.9.
  TrackBytes t;
  // At 96 ticks per quarter the notes fall as C 0 to 1, C 1 to 2, a 48-tick gap, D 2.5 to 3.5, a
  // 96-tick gap, then E 4.5 to 5.5.
  t.name(0, "eye").on(0, 60).off(96, 60).on(0, 60).off(96, 60).on(48, 62).off(96, 62).on(96, 64).off(96, 64);
  SongFixture s;
  s.build(smf(0, 96, {t}));
  // The 0.5 gap is under minimumRest 0.9, so the second C absorbs it: 1 + 0.5 = 1.5. The 1.0 gap
  // reaches the limit and becomes a kRestKey entry at 3.5 lasting 1.0.
  EXPECT_EQ(s.keys(), (std::vector<int>{1, 0, 2, kRestKey, 3}));
  const auto& m = s.exercise.melody;
  EXPECT_FLOAT_EQ(m[1].duration, 1.5f);  // the short gap lengthens the note
  EXPECT_FLOAT_EQ(m[3].start, 3.5f);
  EXPECT_FLOAT_EQ(m[3].duration, 1.0f);
  EXPECT_FLOAT_EQ(s.exercise.shortestNote, 1.0f);

  SongFixture merged;
  merged.settings.dontRepeatSame = true;
  // With dontRepeatSame the two Cs become one note of 1 + 1 + 0.5 = 2.5 quarters.
  merged.build(smf(0, 96, {t}));
  EXPECT_EQ(merged.keys(), (std::vector<int>{1, 2, kRestKey, 3}));
  EXPECT_FLOAT_EQ(merged.exercise.melody[0].duration, 2.5f);
}

TEST(MidiSong, LeadingRestLyricsAndTag) {
  SongFixture s;
  // The first note starts at tick 96, so a one-quarter rest on kCentreKey comes first. Twin
  // arrives before that note and kle at its start, and both end up on it.
  s.build(smf(0, 96, {TrackBytes().name(0, "eye").meta(0, 5, "Twin").on(96, 60).meta(0, 5, "kle").off(96, 60)
                          .on(0, 62).meta(0, 5, "star").off(96, 62)}));
  const auto& m = s.exercise.melody;
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].keyIndex, kCentreKey);
  EXPECT_FLOAT_EQ(m[0].duration, 1.0f);
  EXPECT_EQ(m[1].lyric, "Twinkle");  // the early lyric is kept for the first note
  EXPECT_EQ(m[1].tag, 1);
  EXPECT_EQ(m[2].lyric, "star");
}

TEST(MidiSong, TonalityRootsAndAccidentals) {
  struct Case {
    std::string tonality;
    int lowest;
    int root;
    Accidentals acc;
  } cases[] = {
      {"C", 60, 60, Accidentals::Sharps}, {"F", 65, 65, Accidentals::Flats},
      {"G", 62, 55, Accidentals::Sharps}, {"Bb", 62, 58, Accidentals::Flats},
      {"F#", 66, 66, Accidentals::Sharps}, {"Eb", 63, 63, Accidentals::Flats},
  };
  for (const Case& c : cases) {
    SongFixture s;
    s.settings.tonality = c.tonality;
    // The melody spans a fifth above lowest. The root can land below the melody, as for G (55
    // under 62) and Bb (58 under 62). build also writes accidentals back into settings.
    s.build(smf(0, 96, {TrackBytes().name(0, "eye").notes({c.lowest, c.lowest + 7}, 96)}));
    ASSERT_EQ(s.exercise.layouts.size(), 1u);
    EXPECT_EQ(s.exercise.layouts[0].root, c.root) << c.tonality;
    EXPECT_EQ(s.settings.accidentals, c.acc) << c.tonality;
    EXPECT_TRUE(s.exercise.layouts[0].semitonesAllowed);
  }
}

TEST(MidiSong, LowestNoteOffTheScaleGetsItsOwnKeyAndSemitonesMapBetweenKeys) {
  SongFixture s;  // C major, melody B3 C4 C#4 D4
  // The root drops to 48 so that offset 11 reaches 59, and the keys are 59, 60 and 62. C#4 (61),
  // between keys 2 and 3, gets -2, and diatonicNotes continue the scale upward from offset 11.
  s.build(smf(0, 96, {TrackBytes().name(0, "eye").notes({59, 60, 61, 62}, 96)}));
  const KeyLayout& l = s.exercise.layouts[0];
  EXPECT_EQ(l.root, 48);
  EXPECT_EQ(l.offsets, (std::vector<int>{11, 12, 14}));
  EXPECT_EQ(s.keys(), (std::vector<int>{1, 2, -2, 3}));
  EXPECT_EQ(s.settings.diatonicNotes, (std::vector<int>{11, 12, 14, 16, 17, 19, 21}));
}

TEST(MidiSong, RangeOverrideAndNumericTonality) {
  SongFixture s;
  // The range 48 to 84 replaces the melody's own span and yields every C major degree from offset
  // 0 to 36, which is 22 keys.
  s.build(smf(0, 96, {TrackBytes().name(0, "eye").notes({55, 79}, 96)}), 48, 84);
  EXPECT_EQ(s.exercise.layouts[0].root, 48);
  EXPECT_EQ(s.exercise.layouts[0].offsets,
            (std::vector<int>{0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24, 26, 28, 29, 31, 33, 35, 36}));

  SongFixture d;  // D dorian given as root and seven degrees, root above the melody
  // Root 74 lies above the melody and ends up as 62. Offsets 0, 2, 3, 5 and 7 reach 62 to 69, so
  // 62, 65 and 69 are keys 1, 3 and 5.
  d.settings.tonality = "74,0,2,3,5,7,9,10";
  d.build(smf(0, 96, {TrackBytes().name(0, "eye").notes({62, 65, 69}, 96)}));
  EXPECT_EQ(d.exercise.layouts[0].root, 62);
  EXPECT_EQ(d.exercise.layouts[0].offsets, (std::vector<int>{0, 2, 3, 5, 7}));
  EXPECT_EQ(d.keys(), (std::vector<int>{1, 3, 5}));
}

TEST(MidiSong, ChordTriggerNotesBecomeChordKeys) {
  SongFixture s;
  s.settings.chords = {{"C", {48, 52, 55}, 36}, {"G", {43, 47, 50}, 31}};
  s.settings.chordsPresent = true;
  // Trigger notes 36 and 31 take the first two keys, with offset -1, in the order of
  // settings.chords. The scale keys follow, so 60 is key 3 and 62 is key 4.
  s.build(smf(0, 96, {TrackBytes().name(0, "eye").notes({36, 60, 31, 62}, 96)}));
  const KeyLayout& l = s.exercise.layouts[0];
  EXPECT_EQ(l.offsets, (std::vector<int>{-1, -1, 0, 2}));
  EXPECT_EQ(s.keys(), (std::vector<int>{1, 3, 2, 4}));
}

TEST(MidiSong, EmptyTonalityWithoutLayoutFallsBackToC) {
  SongFixture s;
  s.settings.tonality.clear();
  // Nothing names a scale, so C is used and one message is recorded.
  s.build(smf(0, 96, {TrackBytes().name(0, "eye").notes({62, 64}, 96)}));
  EXPECT_EQ(s.keys(), (std::vector<int>{1, 2}));
  EXPECT_EQ(s.song.messages().size(), 1u);
}

TEST(MidiSong, TextExerciseLayoutIsUsedAsGiven) {
  SongFixture s;
  s.settings.tonality.clear();
  // A layout already in the exercise is kept as it is. With root 60 and offsets 0, 2, 4, 7 and 9,
  // note 67 is key 4, 64 is key 3, and 65 falls between them as -3.
  s.exercise.layouts.push_back({"", 60, {0, 2, 4, 7, 9}, 0, true});
  s.build(smf(0, 96, {TrackBytes().name(0, "eye").notes({67, 64, 65}, 96)}));
  EXPECT_EQ(s.keys(), (std::vector<int>{4, 3, -3}));
  EXPECT_EQ(s.exercise.layouts.size(), 1u);
}

TEST(MidiSong, DiagnosticOutputAfterLoad) {
  Bytes b = smf(1, 480, {TrackBytes().name(0, "eye")});
  std::string path = ::testing::TempDir() + "/diag.mid";
  // load reads a path, so the bytes go to disk first. The log receives the diagnostic text, which
  // for this one-track file stops after the header fields.
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(b.data(), 1, b.size(), f);
  fclose(f);
  SongFixture s;
  std::ostringstream log;
  s.ctx.log = &log;
  EXPECT_TRUE(s.song.load(path, -1, -1, s.ctx));
  EXPECT_EQ(log.str(),
            "File read\nFile contents:\n\tHeader:\n\t\tFile format: 1\n\t\tNumber of tracks: 1\n"
            "\t\tTime division: 480\n");
}

}  // namespace
}  // namespace sorvane
