#pragma once
// The note entry points: every note of the program (the player's, added
// chord tones, guide notes) goes through NoteOutput::noteOn / noteOff, which
// apply the practice filters, fit the note into the instrument's range, hand
// the player's notes to the scoring hook and send them either to the
// synthesizer slots or, in MIDI OUT mode, to the MIDI output port.
//
// Owned by the application object. noteOn/noteOff and the expression sends
// run on the main thread (mouse, dwell buttons, guide notes) and on the
// background thread (tracker samples); the routing state is atomic so either
// may read it while the main thread changes it. Panic and the slot and port
// bindings are main-thread operations.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "settings/exercise_mode.h"

namespace sorvane {

class MidiOutput;

// Who asked for a note. The numbers are the codes the play report keeps.
enum class NoteSource {
  Guide = 0,   // the guide instrument plays the melody
  Player = 1,  // the player played it
  Chord = 2,   // a chord tone sounding with a player's note
  Song = 3,    // the song clock: accompaniment, metronome, practice robot
};

// A synthesizer slot as note output reaches it; the integrator binds it to
// the sampler. Calls come from the main and the background thread.
class SynthTarget {
 public:
  virtual ~SynthTarget() = default;
  virtual void noteOn(int midiChannel, int note, float velocity) = 0;  // velocity 0..1
  virtual void noteOff(int midiChannel, int note, bool allowTailOff) = 0;
  virtual void allNotesOff(int midiChannel, bool allowTailOff) = 0;
  virtual void controller(int midiChannel, int number, int value) = 0;
};

// Receives the player's notes for scoring and the practice modes; the
// scoring code fills it in. Called on the thread that played the note.
class PlayedNoteRecorder {
 public:
  virtual ~PlayedNoteRecorder() = default;
  virtual void userNoteOn(int note, int velocity) = 0;
  virtual void userNoteOff(int note) = 0;
};

// Sees every note event as it leaves for a synthesizer slot or the MIDI
// port: the note after range fitting, velocity 0..127 (0 for note-offs), MIDI
// channel 1..16, and who asked for it. For recording and tests; called on
// the sending thread.
class NoteSentObserver {
 public:
  virtual ~NoteSentObserver() = default;
  virtual void noteSent(bool on, int channel, int note, int velocity, NoteSource source) = 0;
};

// What note selection plays into.
class NotePlayer {
 public:
  virtual ~NotePlayer() = default;
  virtual void noteOn(int instrument, int note, int velocity, NoteSource source) = 0;  // [any]
  virtual void noteOff(int instrument, int note, NoteSource source) = 0;               // [any]
  // Per-frame expression: the vibrato controller and the distance volume.  [main]
  virtual void sendVibrato(int instrument, int value) = 0;
  virtual void sendDistanceVolume(int instrument, int value) = 0;
};

// Routing state read by every note. Written by the main thread whenever the
// toggles, the song state or the instruments change.
struct NoteRouting {
  std::atomic<bool> midiOut{false};        // "MIDI OUT"
  std::atomic<bool> silenceErrors{false};  // "Silence Errors"
  std::atomic<bool> playFree{true};        // the catalog's "Play Free" entry is selected
  std::atomic<bool> muted{false};          // "Mute" (pausing sets it too)
  std::atomic<bool> songRunning{false};    // "Stop/Play" is on
  std::atomic<ExerciseMode> practiceMode{ExerciseMode::PlayWithRhythm};
  std::atomic<int> expectedNote0{-1}, expectedNote1{-1};
  std::atomic<int> userLow{0}, userHigh{127};    // user instrument's range
  std::atomic<int> guideLow{0}, guideHigh{127};  // guide instrument's range
  std::atomic<int> guideLayoutLow{60}, guideLayoutHigh{60};  // lowest and highest key note of the layout
  std::atomic<int> userStepper{10};        // "User" volume stepper; scales MIDI OUT velocity by value / 10
  std::atomic<int> userInstrument{0}, guideInstrument{0};  // catalog indexes
  std::atomic<int> vibratoController{1};   // settings key "midicc_noteName"
};

// One selected entry of the MIDI controller menu: channel pressure or a controller.
struct DistanceControl {
  bool aftertouch = false;
  int controller = 0;
};

class NoteOutput : public NotePlayer {
 public:
  NoteOutput(const Clock& clock, NoteRouting& routing);

  // Bindings (main thread, before notes flow). Null slots are skipped.
  void setMainSynth(SynthTarget* synth) { main_.store(synth); }
  void setGuideSynth(SynthTarget* synth) { guide_.store(synth); }
  void setTrackSynths(std::vector<SynthTarget*> tracks) { tracks_ = std::move(tracks); }
  void setMidiOutput(MidiOutput* port) { midi_ = port; }
  void setRecorder(PlayedNoteRecorder* recorder) { recorder_.store(recorder); }
  void setSentObserver(NoteSentObserver* observer) { sent_.store(observer); }
  // Debugger output for the note traces; never the user's log.
  void setDebugLog(std::function<void(const std::string&)> log) { debugLog_ = std::move(log); }
  // Channels for panic: accompaniment track instruments and song-used catalog indexes.
  void setTrackInstruments(std::vector<int> indexes) { trackInstruments_ = std::move(indexes); }
  void setUsedByTheSong(std::vector<bool> used) { usedBySong_ = std::move(used); }
  // Selected entries of the MIDI controller menu.
  void setDistanceControls(std::vector<DistanceControl> controls) { distance_ = std::move(controls); }

  void noteOn(int instrument, int note, int velocity, NoteSource source) override;  // [any]
  // False when the note was outside 0..127 and ignored.
  bool noteOffChecked(int instrument, int note, NoteSource source);                  // [any]
  void noteOff(int instrument, int note, NoteSource source) override { noteOffChecked(instrument, note, source); }
  void sendVibrato(int instrument, int value) override;                       // [main]
  void sendDistanceVolume(int instrument, int value) override;                // [main]

  // Panic: every note off everywhere the program plays.  [main]
  void allNotesOff();
  // The "MIDI OUT" toggle changed.  [main]
  // On: the user's sampler notes end with their tails, channel pressure leaves
  // the distance controls (the caller switches the menu's "cc;Aftertouch"
  // entry off), the slots are unbound and `releaseSynths` destroys the
  // synthesizers (after the render flag clears).
  // Off: every note on the MIDI port is silenced first, then
  // `reloadInstruments` loads the instruments again and rebinds the slots.
  void switchMidiOut(bool on, const std::function<void()>& releaseSynths,
                     const std::function<void()>& reloadInstruments);
  // Song stop: controller 116 value 127 on channel 1, whatever the mode.  [any]
  void sendSongStop();

  // Reports a note that left by another way (the song clock's notes) to the
  // observer; `channel` 1..16.  [any]
  void reportSent(bool on, int channel, int note, int velocity, NoteSource source) const {
    if (NoteSentObserver* o = sent_.load()) o->noteSent(on, channel, note, velocity, source);
  }

  // MIDI channel (1..16) of a catalog index.
  static int midiChannel(int instrument) { return instrument > 15 ? 16 : instrument + 1; }
  // Moves n by whole octaves into lo..hi.
  static int fitIntoRange(int note, int lo, int hi);

  int guideOctaveOffset() const { return guideOffset_.load(); }
  int64_t lastUserNoteMillis() const { return lastUserNote_.load(); }

 private:
  bool dropped(int note, NoteSource source) const;
  void fitGuideOffset();
  void trace(const char* text) const;
  void observe(bool on, int instrument, int note, int velocity, NoteSource source) const {
    if (NoteSentObserver* o = sent_.load()) o->noteSent(on, midiChannel(instrument), note, velocity, source);
  }

  const Clock& clock_;
  NoteRouting& routing_;
  std::atomic<SynthTarget*> main_{nullptr};
  std::atomic<SynthTarget*> guide_{nullptr};
  std::atomic<PlayedNoteRecorder*> recorder_{nullptr};
  std::atomic<NoteSentObserver*> sent_{nullptr};
  MidiOutput* midi_ = nullptr;
  std::vector<SynthTarget*> tracks_;
  std::vector<int> trackInstruments_;
  std::vector<bool> usedBySong_;
  std::vector<DistanceControl> distance_;
  std::function<void(const std::string&)> debugLog_;
  std::atomic<int> guideOffset_{0};
  std::atomic<int64_t> lastUserNote_{0};
};

}  // namespace sorvane
