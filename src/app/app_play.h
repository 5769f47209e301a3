#pragma once
// AppPlay: free playing. Owns the keyboard (NoteLayout), the note state
// machine (NoteSelector), the note entry points (NoteOutput with its routing),
// the note dwell buttons, the instrument drawing and the MIDI ports.
//
// Threads: setup, update, draw and exit are [main]. selectNotes() runs on
// [main] (mouse) and [MyThread] (tracker samples); the selector's mutex lets
// one call run at a time. The MIDI input callback runs on the port's thread
// and only hands a play request to `onPlayRequest`.

#include <atomic>
#include <functional>
#include <cstdint>
#include <vector>

#include "gaze/gaze_point.h"
#include "instrument/instrument_view.h"
#include "instrument/note_dwell_buttons.h"
#include "instrument/note_layout.h"
#include "instrument/note_selection.h"
#include "midi/midi_port_setup.h"
#include "midi/note_output.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/midi_ports.h"
#include "settings/chords_file.h"
#include "settings/key_layout.h"
#include "settings/persisted_parameters.h"
#include "settings/text_settings.h"
#include "songs/exercise_keyboard.h"
#include "ui/command.h"
#include "ui/ui_context.h"

namespace sorvane {

class AppPlay {
 public:
  // The ports must outlive this object.
  AppPlay(Clock& clock, MidiOutput& midiOut, MidiInput& midiIn, LogLine log);

  // Step 5 and 28: the keyboard and note-selection options from the persisted
  // parameters and "settings.txt".
  void applyParameters(const ParameterRecord& record, const TextSettings& text);
  // The pages changed the record: the note-selection options follow, with
  // the two chord switches that are not stored.  [main]
  void applySelectionOptions(const ParameterRecord& record, bool chords, bool powerChords);
  // Step 18: the note dwell buttons.
  void createNoteButtons(const UiContext& ui, const uint32_t* dwellTime, const uint32_t* aliveTime,
                         Color colour);
  // Step 19: free play on `scale` (expanded offsets) in the instrument's
  // octave and range.
  void resetFreePlay(const KeyLayout& scale, int instrumentOctave, int lowNote, int highNote,
                     const ParameterRecord& record);
  // Step 24: the output ("MIDI OUT" on when `midiOut`) and input ports;
  // `onPlayRequest` runs on the input port's thread for controller 112.
  void connectMidi(bool midiOut, std::function<void()> onPlayRequest);

  // The user's and the guide's instruments: catalog index (the MIDI channel
  // is index + 1) and playable range.  [main]
  void setInstruments(int user, int userLow, int userHigh, int guide, int guideLow, int guideHigh);
  // The transposition of every key; the guide's octave fitting follows.  [main]
  void setTranspose(int transpose);

  // The number of keys changed: layout and note buttons follow.
  void rebuildKeys(int numberOfKeys, const UiContext& ui);
  // A loaded exercise's keyboard replaces free play (the song clock
  // switches layouts while a run goes).
  void showExercise(const ExerciseKeyboard& keyboard, const UiContext& ui);
  // The song clock chose layout `index`; the run changed the keys in use.  [main]
  void setCurrentLayout(int index);
  void setKeyState(const KeyState& keys);
  // The song session suspends gaze playing (memory-game demonstration).  [main]
  void setGazePlaying(bool on) { gazePlaying_ = on; }
  bool gazePlaying() const { return gazePlaying_; }
  bool keySignatureSharps() const { return keySignatureSharps_; }
  // The MIDI port list: its entries and the chosen one.  [main]
  const MidiPortMenu& midiPorts() const { return portMenu_; }

  // What switching MIDI OUT asks of the rest: the mixer's mode first, then
  // every sampler freed (on) or loaded again (off) once the notes are off,
  // and last what follows the new mode (the distance controllers).  [main]
  struct MidiOutHooks {
    std::function<void(bool on)> before;
    std::function<void()> releaseSamplers;
    std::function<void()> reloadSamplers;
    std::function<void(bool on)> after;
  };
  void setMidiOutHooks(MidiOutHooks hooks) { midiOutHooks_ = std::move(hooks); }
  // The MIDI commands: MidiOutSet, MidiPortChosen, MuteSet, SendSongMarker.  [main]
  void handle(const Command& command);
  // Sound goes to the MIDI port instead of the samplers, or comes back.  [main]
  void setMidiOut(bool on);
  // A song is loaded: its markers may go out whatever the mode.  [main]
  void setSongLoaded(bool loaded) {
    songLoaded_ = loaded;
    holdMidiPort();
  }
  bool songLoaded() const { return songLoaded_; }
  // Panic: every note off.  [main]
  void allNotesOff() { output_.allNotesOff(); }
  // The gaze's note released and every note off (the help view, a suspension).  [main]
  void releaseSoundingNotes() {
    selectNotes(kNoGaze);
    allNotesOff();
  }

  // The keyboard's settings, each applied under the selector's lock.  [main]
  void setFreePlayScale(const KeyLayout& scale, int instrumentOctave, int firstNote);
  void setChordSet(const std::vector<LayoutChord>& chords);
  void setSemitones(bool on, bool scaleAllowsSemitones);
  void setRadii(float innerFactor, float outerFactor);
  void setGeometry(float innerFactor, float outerFactor, int semitonesRadius, bool rotated);
  void rotateQuarter();
  void setSilenceErrors(bool on);
  // "Distance to;Volume" changed: the velocity starts again from the middle.  [main]
  void resetVelocity();
  // The velocity and vibrato smoothing step per measured frame.  [main]
  void setFrameRate(float fps);
  // How far past a key's edge the gaze still holds it (the adaptive filter's).  [MyThread]
  void setHoldPastEdge(float px) { selector_.holdPastEdge.store(px); }

  // Every frame, last: whether the gaze may play. An open page takes the
  // gaze (`pageOpen`); so does "Mute", which a pause switches on and the
  // resume off again; the song session suspends gaze playing while the
  // memory game demonstrates; a run with rhythm takes no gaze notes before
  // it starts (`waitingForStart`). Whatever blocks playing releases the note
  // that sounds.  [main]
  void blockPlay(bool pageOpen, bool paused, bool waitingForStart);

  // Runs note selection on a gaze point.  [main, MyThread]
  void selectNotes(const GazePoint& p) { selector_.selectNotes(p); }

  // What the note dwell buttons follow from the song: its practice mode
  // (the memory game plays through them), the unscored-now flag (every key
  // counts as used), and whether the keyboard takes the gaze at all (no
  // page covers it).  [main]
  void setNoteButtonState(ExerciseMode practiceMode, bool unscoredNow, bool offered) {
    practiceMode_ = practiceMode;
    unscoredNow_ = unscoredNow;
    noteButtonsOffered_ = offered;
  }

  // Per frame.  [main]
  void update(UiContext& ui, int width, int height);
  // Background and keyboard as one cached layer; `alsoKept` draws more into
  // it, on top (the main screen's still buttons in free play). `guidance`
  // (a song's) is drawn over the ring and under the key labels; the layer
  // then ends before it.
  void draw(Graphics& g, const UiContext& ui, const InstrumentViewState& s,
            const std::function<void()>& alsoKept = {}, const std::function<void()>& guidance = {});
  // The inner and outer radius as circles, after a radius stepper changed.
  void drawRadiusPreview(Graphics& g, const InstrumentViewState& s) { view_.drawRadiusPreview(g, s); }
  void drawOverlays(Graphics& g, const InstrumentViewState& s) { view_.drawOverlays(g, s); }
  void drawInactiveMessage(Graphics& g, const InstrumentViewState& s) { view_.drawInactiveMessage(g, s); }

  // Exit steps 3 and 4.
  void silence();
  void closePorts();

  NoteOutput& noteOutput() { return output_; }
  NoteRouting& routing() { return routing_; }
  const NoteRouting& routing() const { return routing_; }
  NoteLayout& layout() { return layout_; }
  const NoteLayout& layout() const { return layout_; }
  NoteSelector& selector() { return selector_; }
  const NoteSelector& selector() const { return selector_; }

 private:
  NoteButtonConditions conditions() const;
  // The output port is open while something may go out through it: with MIDI
  // OUT on, and while a song is loaded (its markers go out whatever the mode,
  // and the metronome, the practice robot and a track without a loaded
  // instrument may use it from the song clock, which must not open a port).
  // In free play with MIDI OUT off it is closed: on JACK an open port is a
  // client the server wakes every cycle.
  void holdMidiPort();
  void openMidiPort(bool open);
  void refreshGuideSpan();  // under the selector's lock
  void copySelectionOptions(const ParameterRecord& record);  // under the selector's lock

  NoteRouting routing_;
  NoteOutput output_;
  NoteLayout layout_;
  NoteSelector selector_;
  NoteDwellButtons noteButtons_;
  InstrumentView view_;
  MidiOutput& midiOut_;
  MidiInput& midiIn_;
  LogLine log_;
  MidiPortMenu portMenu_;
  std::function<void()> onPlayRequest_;
  MidiOutHooks midiOutHooks_;
  bool songLoaded_ = false;
  bool wasPaused_ = false;   // the run was paused at the last frame
  bool pauseMuted_ = false;  // that pause switched "Mute" on
  bool hideNotUsedNotes_ = false;
  bool gazePlaying_ = true;
  ExerciseMode practiceMode_ = ExerciseMode::PlayWithRhythm;
  bool unscoredNow_ = false;
  bool noteButtonsOffered_ = true;
  bool keySignatureSharps_ = false;
  const uint32_t* dwellTime_ = nullptr;
  const uint32_t* aliveTime_ = nullptr;
  Color buttonColour_{255, 255, 255};
};

}  // namespace sorvane
