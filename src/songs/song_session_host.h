#pragma once
// Everything a song session does to the rest of the program goes through
// SongSessionHost: sounds (accompaniment and metronome on the sampler bank or
// the MIDI port, the guide instrument, the practice robot), song markers,
// the accompaniment audio, the current keyboard layout and gaze playing.
// The integrator binds it to NoteOutput and AudioEngine (song_session_adapters.h);
// tests use a recording fake.
//
// Calls marked [MyThread] come from the clock pass: they must not allocate,
// block on slow work, or touch files. Calls marked [any] may come from the
// clock pass too. The rest come from the main thread.
//
// Every call arrives while the session holds its lock, and player gestures
// reach the session from inside note selection's lock: a host must not call
// back into the session nor take the note-selection lock. Store what the
// application must change and apply it in its update.

#include <string>

namespace sorvane {

class SongSessionHost {
 public:
  virtual ~SongSessionHost() = default;

  // The sampler bank: one synthesizer per catalog index.  [any]
  virtual bool bankLoaded(int instrument) const = 0;
  virtual void bankNoteOn(int instrument, int note, float velocity) = 0;  // velocity 0..1
  virtual void bankNoteOff(int instrument, int note) = 0;                 // tail allowed
  // The MIDI output port; channel 1..16.  [any]
  virtual void midiNoteOn(int channel, int note, int velocity) = 0;
  virtual void midiNoteOff(int channel, int note) = 0;
  virtual void controlChange(int channel, int number, int value) = 0;

  // The guide instrument, through the note entry points with source "guide".  [main]
  virtual void guideNoteOn(int note) = 0;
  virtual void guideNoteOff(int note) = 0;
  // Panic: every note of every instrument the song uses.  [main]
  virtual void allNotesOff() = 0;
  // Releases the notes of the player's instrument (a phrase starts).  [main]
  virtual void releasePlayerNotes() = 0;
  // Releases the player's instrument, the guide (when `guideToo`) and the bank.  [main]
  virtual void releaseRunNotes(bool guideToo) = 0;
  // The notes Silence Errors lets through (1000 = a rest, -1 = none) and
  // whether a run is on; published for the note entry points.  [main]
  virtual void setExpectedNotes(int first, int second) = 0;
  virtual void setSongRunning(bool on) = 0;
  // Gaze playing suspended (memory-game demonstration, pause) or resumed.  [main]
  virtual void setGazePlaying(bool on) = 0;
  // "Mute" switched off when a run starts.  [main]
  virtual void muteOff() = 0;

  // The recorded accompaniment.
  virtual bool audioLoaded() const = 0;                // [any]
  virtual bool audioFinished() const = 0;              // [main]
  // Plays the audio, in step with the song position when `followClock`.  [main]
  virtual void startAudio(bool followClock) = 0;
  virtual void stopAudio() = 0;                        // [main]
  virtual void rewindAudio() = 0;                      // [main] position 0, stretcher emptied
  virtual void setAudioTempoRatio(float ratio) = 0;    // [main]
  // The song position for the beat-time sync of the audio.  [MyThread]
  virtual void followSongPosition(double quarters) = 0;

  // The song clock switched the keyboard to layout `index`.  [MyThread]
  virtual void setCurrentLayout(int index) = 0;
  // The session set the Metronome volume (practice without rhythm with audio).  [main]
  virtual void setMetronomeVolume(int value) = 0;
  virtual void log(const std::string& line) = 0;  // [main]
};

}  // namespace sorvane
