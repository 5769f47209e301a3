#pragma once
// SongSessionHost on the program's own devices: notes through AudioEngine's
// bank slots and the MIDI output port, guide notes through NoteOutput,
// the accompaniment audio through the engine's Accompaniment, and the
// Silence Errors notes through NoteRouting. What only the application knows
// (its toggles, the keyboard, the log) arrives as callbacks.
//
// Constructed by the application on the main thread before MyThread starts;
// the references must outlive it. The [MyThread] calls use only atomics and
// the engine's lock-free note queues.

#include <atomic>
#include <functional>
#include <string>

#include "instrument/note_layout.h"
#include "instrument/note_selection.h"
#include "midi/note_output.h"
#include "songs/exercise_data.h"
#include "songs/song_session.h"
#include "songs/song_session_host.h"
#include "sound/audio_engine.h"

namespace sorvane {

class MidiOutput;

struct SessionCallbacks {
  std::function<void(int)> setCurrentLayout;   // [MyThread]: store it; main applies it
  std::function<void(bool)> setGazePlaying;    // [main]
  std::function<void()> muteOff;               // [main]
  std::function<void(int)> setMetronomeVolume; // [main]
  std::function<void(const std::string&)> log; // [main]
};

class EngineSessionHost final : public SongSessionHost {
 public:
  EngineSessionHost(AudioEngine& engine, NoteOutput& notes, NoteRouting& routing, MidiOutput* midi,
                    SessionCallbacks callbacks);

  // Velocity of guide notes: the help-melody volume x 127.  [main]
  void setGuideVelocity(int velocity) { guideVelocity_.store(velocity); }
  // After an exercise load: the beat-time table, the audio offset and the
  // song's end, which keep the accompaniment audio in step.  [main]
  void setSongTiming(const ExerciseSettings& settings, double songLength);

  bool bankLoaded(int instrument) const override;
  void bankNoteOn(int instrument, int note, float velocity) override;
  void bankNoteOff(int instrument, int note) override;
  void midiNoteOn(int channel, int note, int velocity) override;
  void midiNoteOff(int channel, int note) override;
  void controlChange(int channel, int number, int value) override;
  void guideNoteOn(int note) override;
  void guideNoteOff(int note) override;
  void allNotesOff() override { notes_.allNotesOff(); }
  void releasePlayerNotes() override;
  void releaseRunNotes(bool guideToo) override;
  void setExpectedNotes(int first, int second) override;
  void setSongRunning(bool on) override;
  void setGazePlaying(bool on) override { call(cb_.setGazePlaying, on); }
  void muteOff() override;
  bool audioLoaded() const override { return engine_.accompaniment().loaded(); }
  bool audioFinished() const override { return engine_.accompaniment().endReached(); }
  void startAudio(bool followClock) override;
  void stopAudio() override;
  void rewindAudio() override { engine_.accompaniment().rewind(); }
  void setAudioTempoRatio(float ratio) override { engine_.accompaniment().setTempoRatio(ratio); }
  void followSongPosition(double quarters) override { engine_.accompaniment().setSongPosition(quarters); }
  void setCurrentLayout(int index) override { call(cb_.setCurrentLayout, index); }
  void setMetronomeVolume(int value) override { call(cb_.setMetronomeVolume, value); }
  void log(const std::string& line) override { call(cb_.log, line); }

 private:
  template <typename F, typename... A>
  static void call(const F& f, A... a) {
    if (f) f(a...);
  }
  static bool validNote(int note) { return note >= 0 && note <= 127; }

  AudioEngine& engine_;
  NoteOutput& notes_;
  NoteRouting& routing_;
  MidiOutput* midi_;
  SessionCallbacks cb_;
  std::atomic<int> guideVelocity_{127};
  std::atomic<double> songEnd_{0.0};
};

// Hands the player's notes to the session as gestures, read from the note
// logic that played them: the key, semitone key or centre it is in, and for a
// release, whether the gaze left the outer ring (a rest). Called by
// NoteOutput on the thread that played the note, inside note selection.
class SessionRecorder final : public PlayedNoteRecorder {
 public:
  SessionRecorder(SongSession& session, const NoteSelector& selector, const NoteLayout& layout)
      : session_(session), selector_(selector), layout_(layout) {}
  void userNoteOn(int note, int velocity) override;
  void userNoteOff(int note) override;

 private:
  SongSession& session_;
  const NoteSelector& selector_;
  const NoteLayout& layout_;
};

}  // namespace sorvane
