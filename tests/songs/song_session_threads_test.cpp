// The clock pass as MyThread runs it: without allocating, and beside the main
// thread's run control and the player's notes.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "song_session_fake.h"
#include "songs/song_session.h"
#include "support/alloc_counter.h"

namespace sorvane {
namespace {

using testing_util::AllocationCounter;

// A song that exercises every step: accompaniment, tempo map, metronome,
// two layouts, lyric lines.
struct BusySong {
  BusySong() {
    ex.layouts = {KeyLayout{"", 60, {0, 2, 4, 5, 7, 9, 11}, 0.0f, true},
                  KeyLayout{"", 62, {0, 2, 4, 5, 7, 9, 11}, 2.0f, true}};
    for (int i = 0; i < 64; ++i) ex.melody.push_back(ExerciseNote{1, i % 7 + 1, i * 0.5f, 0.5f, 0, false, ""});
    ex.songLength = 32;
    ex.countDown = 2;
    ex.metronomeLength = 4;
    ex.metronome = {MetronomeNote{5, 40, 100, 0, 0.25f, 0.25f}, MetronomeNote{5, 41, 100, 2, 0.25f, 2.25f}};
    ex.lyrics = {LyricLine{"_ritenuto", 20, 22}, LyricLine{"_solo", 24, 26}};
    ex.keyState.used.assign(8, true);
    ex.keyState.semitoneMarker.assign(8, 0);
    ex.loaded = true;
    AccompanimentTrack t{0, 3, {}, "Piano"};
    for (int i = 0; i < 64; ++i) {
      t.events.push_back(SongNoteEvent{true, i * 0.5f, 48 + i % 12, ""});
      t.events.push_back(SongNoteEvent{false, i * 0.5f + 0.4f, 48 + i % 12, ""});
    }
    song.tracks = {t};
    song.accompanimentPresent = true;
    song.length = 32;
    song.tempoMap = {TempoChange{0, 120}, TempoChange{8, 140}};
    set.tempoFloat = set.referenceTempo = set.playingTempoBase = 120;
    host.bank[3] = host.bank[5] = true;
    host.notes.reserve(100000);  // the fake records; the session itself must not allocate
    host.layouts.reserve(1000);
    session.exerciseLoaded();
    SessionControls c;
    c.freePlay = false;
    c.metronomeVolume = 5;
    session.setControls(c);
  }
  ManualClock clock{1000000};
  RecordingSessionHost host;
  Exercise ex;
  ExerciseSettings set;
  MidiSong song;
  SongSession session{clock, host, ex, set, song};
};

TEST(SongSessionThreads, ClockPassAllocatesNothing) {
  BusySong s;
  s.session.startStop(true);
  AllocationCounter counter;
  for (int i = 0; i < 20000; ++i) {
    s.clock.advanceMillis(1);
    s.session.clockPass();
  }
  EXPECT_EQ(counter.stop(), 0);
  EXPECT_GT(s.host.count("bank", true, 40), 3);
  EXPECT_GT(s.session.snapshot().position, 30);
}

// Run under ThreadSanitizer this shows the hand-over is clean; in any build,
// that nothing deadlocks and the run survives the traffic.
TEST(SongSessionThreads, ClockPassBesideRunControlAndNotes) {
  BusySong s;
  s.session.startStop(true);
  std::atomic<bool> done{false};
  std::thread background([&] {
    while (!done.load()) {
      s.clock.advanceMillis(1);
      s.session.clockPass();
      s.session.playerGesture(PlayerGesture{PlayerGesture::Kind::Key, 2});
    }
  });
  for (int i = 0; i < 2000; ++i) {
    s.session.update();
    const SongSnapshot snap = s.session.snapshot();
    if (i % 300 == 0) s.session.setPaused(!snap.paused);
    if (i % 500 == 0) s.session.seek(-1000);
    if (i % 700 == 0) s.session.setTempo(static_cast<float>(60 + i % 100));
    if (!snap.stopPlay) s.session.startStop(true);
  }
  done = true;
  background.join();
  s.session.startStop(false);
  EXPECT_FALSE(s.session.snapshot().playing);
}

}  // namespace
}  // namespace sorvane
