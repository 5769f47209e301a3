// From the gaze to the score: note selection plays through NoteOutput, whose
// recorder hands the gestures to the session.

#include "app/song_session_adapters.h"

#include <gtest/gtest.h>

#include "settings/scales_file.h"
#include "songs/song_session_fake.h"

namespace sorvane {
namespace {

class GazeToScoreTest : public ::testing::Test {
 protected:
  // Sets up a four-quarter melody of key 1, centre key, rest key and key 2, one per quarter at
  // positions 0 to 3, so each look in the test answers one note.
  GazeToScoreTest() {
    layout.resetFreePlay(expandOffsets({0, 2, 4, 5, 7, 9, 11}), 4, 7, 0);
    // A 1000 by 800 geometry puts the ring's centre at (500, 400), the point the test looks at for
    // the centre key.
    layout.computeGeometry(1000, 800);
    selector.context.freePlay = false;
    routing.playFree.store(false);
    // Without the recorder, played notes would never reach the session to be scored.
    notes.setRecorder(&recorder);
    ex.layouts = {KeyLayout{"", 60, {0, 2, 4, 5, 7, 9, 11}, 0.0f, true}};
    const int keys[] = {1, kCentreKey, kRestKey, 2};
    for (int i = 0; i < 4; ++i) ex.melody.push_back(ExerciseNote{1, keys[i], static_cast<float>(i), 1.0f, 0, false, ""});
    // With no count-down, song positions line up with the melody's starts.
    ex.songLength = 4;
    ex.countDown = 0;
    ex.keyState.used.assign(8, true);
    ex.keyState.semitoneMarker.assign(8, 0);
    ex.loaded = true;
    set.tempoFloat = set.referenceTempo = set.playingTempoBase = 120;
    session.exerciseLoaded();
    SessionControls c;
    c.freePlay = false;
    session.setControls(c);
  }
  // Steps the manual clock one millisecond per clock pass, so the session only advances when the
  // test asks.
  void runTo(double position) {
    while (session.snapshot().position < position) {
      clock.advanceMillis(1);
      session.clockPass();
    }
  }
  void lookAtKey(int k) {
    const Point p = layout.keyPoint(k);
    selector.selectNotes(p.x, p.y);
  }

  // Members are built in declaration order, so each one's constructor receives members that
  // already exist.
  ManualClock clock;
  NoteLayout layout;
  NoteRouting routing;
  NoteOutput notes{clock, routing};
  NoteSelector selector{clock, layout, notes};
  RecordingSessionHost host;
  Exercise ex;
  ExerciseSettings set;
  MidiSong song;
  SongSession session{clock, host, ex, set, song};
  SessionRecorder recorder{session, selector, layout};
};

TEST_F(GazeToScoreTest, KeysTheCentreAndALookOutsideScoreTheMelody) {
  selector.options.chords = true;
  selector.options.powerChords = true;  // a replay sounds two player notes: still one answer
  session.startStop(true);
  session.clockPass();
  lookAtKey(1);
  runTo(1);
  selector.selectNotes(500, 400);  // the centre replays key 1
  runTo(2);
  selector.selectNotes(2, 2);  // outside the ring: the rest
  runTo(3);
  lookAtKey(2);
  // Stops past 3.5, inside key 2's quarter, so all four notes are counted.
  runTo(3.6);
  session.startStop(false);
  const ScoreResult r = session.result();
  EXPECT_EQ(r.scorable, 4);
  EXPECT_EQ(r.matched, 4);
  EXPECT_EQ(r.wrongNotes, 0);
  EXPECT_NEAR(r.totalScore, 100, 1e-3);
}

}  // namespace
}  // namespace sorvane
