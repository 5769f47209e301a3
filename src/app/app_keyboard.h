#pragma once
// AppKeyboard: the keyboard's settings and their effects. Owns the scale and
// chord-set lists and the chosen one; writes the transposition, key count,
// first note, semitones and radii into the persisted record, and applies them
// to the keyboard through AppPlay (which takes the selector's lock). An
// instrument choice moves the keys into the instrument's octave or range.
//
// Threads: [main] only.

#include <string>
#include <vector>

#include "app/app_play.h"
#include "app/app_sound.h"
#include "platform/log.h"
#include "settings/chords_file.h"
#include "settings/config_messages.h"
#include "settings/key_layout.h"
#include "settings/persisted_parameters.h"
#include "ui/command.h"
#include "ui/ui_context.h"

namespace sorvane {

class AppKeyboard {
 public:
  // Everything given must outlive this object.
  AppKeyboard(ParameterRecord& record, AppPlay& play, AppSound& sound, const UiContext& ui, LogLine log);

  // "scales.txt" and "chords.txt" of the resource folder.  [setup]
  void readScalesAndChords(const std::string& resourceDir, ConfigMessages* messages);

  // TransposeStep/Set, KeyCountStep/Set, FirstNoteStep/Set, OctaveStep,
  // InnerRadiusStep, OuterRadiusStep, RotateCircle, ScaleChosen,
  // SemitonesSet, SilenceErrorsSet.
  void handle(const Command& command);

  // Free play on the chosen scale in the user instrument's octave; `rebuild`
  // also lays the keys out again (back from a song).
  void resetFreePlay(bool rebuild = false);
  // The chosen scale or chord set again (factory reset).
  void chooseScaleAgain() { chooseScale(chordSetIndex_ < 0 ? scaleIndex_ : 0); }
  // One transposition for the keys, the guide, the MIDI accompaniment (read
  // by the song clock from the layout) and the recorded accompaniment's pitch.
  void setTranspose(int transpose);
  // The user's and the guide's instruments reach note output and selection.
  void applyInstruments();
  // The record's geometry (radii, semitone radius, rotation) reaches the keys.
  void followRecord();
  // Reference note + transpose stays a MIDI note.  [every frame]
  void boundReferenceNote();
  // The options page's instrument choice: the user's instrument (a wide one
  // chosen again also becomes the guide), and the keys follow it: in free
  // play its octave, with a song its range. False when `index` names none.
  bool selectInstrument(int index);

  // What the parameters page shows.
  const std::vector<KeyLayout>& scales() const { return scales_; }
  const std::vector<ChordSet>& chordSets() const { return chordSets_; }
  bool scaleSelected() const { return chordSetIndex_ < 0; }
  bool semitonesAllowed() const { return scaleSelected() && currentScale().semitonesAllowed; }
  int referenceNote() const;

 private:
  const KeyLayout& currentScale() const;
  int keyCountLimit(int keys) const;
  void setKeyCount(int keys);
  void setFirstNote(int firstNote);
  void chooseScale(int listIndex);
  void setSemitones(bool on);
  void stepOctave(int direction);
  void stepRadius(float* factor, int direction, float low, float high);

  ParameterRecord& record_;
  AppPlay& play_;
  AppSound& sound_;
  const UiContext& ui_;
  LogLine log_;
  std::vector<KeyLayout> scales_;
  std::vector<ChordSet> chordSets_;
  int scaleIndex_ = 0;      // into scales_
  int chordSetIndex_ = -1;  // into chordSets_; -1 while a scale is chosen
};

}  // namespace sorvane
