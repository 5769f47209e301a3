#pragma once
// The circular keyboard: its parameters, the geometry derived from them and
// the window size, which note or chord each key stands for, and the
// classification of a window point (hit test).
//
// Owned by the application object. Parameters and layouts are changed on the
// main thread only; the hit test and the note queries are also called by note
// selection on the background thread, which is serialised by the selection
// mutex (see note_selection.h). computeGeometry() runs at the start of every
// update.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "settings/key_layout.h"

namespace sorvane {

// The persisted and on-screen parameters of the keyboard.
struct LayoutParams {
  float outerFactor = 1.1f;   // outer radius as a fraction of half the window height
  float innerFactor = 0.6f;   // inner radius, same unit
  int semitonesRadius = 10;   // stepper value 5..20
  int keyCount = 12;          // N
  int firstNote = 0;          // first scale step placed on key 1
  int transpose = 0;          // semitones added to every note
  bool rotated = false;       // "Rotate -90" toggle
  bool semitonesOn = false;   // semitone keys exist
  float centreFactor = 0.11f; // centre area relative to outerRel
  int innerRelease = 0;       // settings key "innerRelease"
};

// Derived from the parameters and the window size by computeGeometry().
struct LayoutGeometry {
  float width = 0, height = 0;
  // The ring's measure: the height of the largest 16:9 area (the reference
  // length), so on a tall window the ring keeps clear of the corner buttons.
  float ringHeight = 0;
  float innerRel = 0, outerRel = 0;
  float outerRadius = 0, innerRadius = 0, outerDiameter = 0;
  float keyAngle = 0, rotation = 0;
  float semitoneRadius = 0, centreRadius = 0;
};

enum class Region { Outside, ReleaseBand, Expression, Centre, Key, Semitone };

struct HitResult {
  Region region = Region::Outside;
  int key = 0;            // Key: 0-based key index; Semitone: semitone key number 1..N
  float angle = 0;        // gaze angle relative to the rotated ring, 0..2π
  float distance = 0;     // pixels from the window centre
};

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kRotatedAngle = 4.71238898038469f;  // 3π/2: key 1 starts at the top

// A chord that a key stands for (a chord of a free-play chord set).
struct LayoutChord {
  std::string name;
  std::vector<int> notes;
};

class NoteLayout {
 public:
  NoteLayout();

  LayoutParams params;

  // Layouts: the free-play layout, or the layouts of an exercise.
  std::vector<KeyLayout> layouts;
  int currentLayout = 0;  // switched by the song clock

  // Per-key state, N + 1 entries (index 0 = centre, k = key k).
  std::vector<bool> keyUsed;
  std::vector<unsigned> semitoneMark;  // 0 none, 1 playable, 2 dimmed

  std::vector<ChordDef> exerciseChords;  // key k <= size stands for chord k
  std::vector<LayoutChord> chordSet;     // selected free-play chord set (empty: a scale)
  bool freePlay = true;
  std::vector<int> chordScale;  // offsets used for added chord tones

  // Current rotation; the rotate shortcut turns it by -90 degrees.
  float rotation = 0;

  void computeGeometry(int width, int height);
  const LayoutGeometry& geometry() const { return geom_; }

  int keyCount() const { return params.keyCount; }
  float keyAngle() const { return kTwoPi / static_cast<float>(params.keyCount); }

  // Screen point of a key index: 0 centre, 1000 rest area, k key k, -k semitone key k.
  Point keyPoint(int index) const;
  // Point at angle φ (radians) and distance r from the window centre.
  Point pointAt(float angle, float radius) const;

  // Key k (1-based) has a note: an exercise chord, a chord-set chord, or an
  // offset in the current layout. Keys without one are never played or labelled.
  bool keyHasNote(int k) const;
  int keyNote(int k) const;
  int semitoneNote(int k) const;
  // The exercise chord (or nullptr) of key k (1-based).
  const ChordDef* exerciseChord(int k) const;
  // The chord-set chord (or nullptr) of key k (1-based), only in free play.
  const LayoutChord* setChord(int k) const;
  // Layout root + offset[k - 1] + transpose, the note that colours and names a
  // key; false when key k has no offset.
  bool layoutNote(int k, int* note) const;
  const KeyLayout* current() const;

  bool keyIsUsed(int k) const { return k >= 0 && k < static_cast<int>(keyUsed.size()) && keyUsed[k]; }
  unsigned markOf(int k) const {
    return k >= 0 && k < static_cast<int>(semitoneMark.size()) ? semitoneMark[k] : 0;
  }

  // Classification of a window point; semitone keys only when withSemitones.
  HitResult hitTest(float x, float y, bool withSemitones = true) const;
  // The first playable semitone key within its radius of (x, y), or 0.
  int semitoneAt(float x, float y) const;

  // Free play from a scale's expanded offsets (36 entries for the usual scales).
  void rebuildFreePlayLayout(const std::vector<int>& scaleOffsets, int instrumentOctave);
  // Free play reset as a whole: also rotation, transpose mod 12, chordScale, N.
  void resetFreePlay(const std::vector<int>& scaleOffsets, int instrumentOctave, int persistedKeyCount,
                     int persistedFirstNote);
  // A chord set was chosen: one key per chord, semitones off.
  void applyChordSet(const std::vector<LayoutChord>& chords);
  // The semitone toggle changed; scaleAllowsSemitones is the selected scale's flag.
  void updateSemitoneMarks(bool scaleAllowsSemitones);

  // The largest N the "size" stepper allows for a scale of this many offsets.
  static int sizeLimit(int scaleOffsetCount) { return scaleOffsetCount - 8; }
  void setKeyCount(int n);
  // The rotate shortcut: -90 degrees, kept in 0..2π.
  void rotateQuarter();
  // The "Rotate -90" toggle.
  void setRotated(bool on) {
    params.rotated = on;
    rotation = on ? kRotatedAngle : 0.0f;
  }
  // The "Outer Radius" and "Inner Radius" steppers (x 10): the outer value
  // stays at least 2 above the inner one; returns the value the stepper keeps.
  int setOuterStepper(int outer);
  int setInnerStepper(int inner);

  // Lowest and highest key note of the current layout over the first
  // `keyCount` keys (root + offset + transpose), for fitting the guide
  // instrument; false without offsets.
  bool keySpan(int keyCount, int* low, int* high) const;

  // Moves transpose by octaves until the layout lies inside lo..hi; each step
  // writes "octave++\n" or "octave--\n" to log.
  void fitToRange(int lo, int hi, const std::function<void(const std::string&)>& log);

 private:
  LayoutGeometry geom_;
};

}  // namespace sorvane
