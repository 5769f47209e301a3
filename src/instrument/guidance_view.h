#pragma once
// Painting of the song guidance on the instrument screen: the guide mark
// with its time sector, look-ahead, arrows and remaining quarters (play with
// rhythm), the target marks of practice, the memory game's demonstration and
// feedback pictures, the count-down, the end-of-run summary, the metronome
// views, the lyrics and the information text.
//
// Reads one SongSnapshot, the layout (target points), the note logic (the
// memory game's feedback point) and a per-frame GuidanceViewState; changes
// nothing. Main thread only (draw).

#include <cstdint>
#include <string>

#include "instrument/guide_style.h"
#include "instrument/note_layout.h"
#include "instrument/note_names.h"
#include "instrument/note_selection.h"
#include "platform/graphics.h"
#include "songs/song_session.h"

namespace sorvane {

struct GuidanceViewState {
  GuideStyle guideStyle = GuideStyle::LongLine;
  bool flashing = false;          // "Flashing;Visual Help"
  bool colouredChrono = false;    // the coloured chronometer shortcut
  bool lyricsOnNotes = false;     // "Lyrics;on Notes"
  int metronomeView = 0;          // 0, 1 or 2
  bool buttonsLocked = false;     // "Hide Buttons" is on: the information text is hidden
  NoteColours colours;
  ImageHandle correct;            // "icons/correct.png"
  ImageHandle error;              // "icons/error.png"
  int64_t now = 0;                // milliseconds since program start
  std::string information;        // informationText() of this frame
};

constexpr int64_t kSummaryMillis = 5000;
constexpr float kHelpCircleSeconds = 0.2f;

class GuidanceView {
 public:
  GuidanceView(const NoteLayout& layout, const NoteSelector& selector) : layout_(layout), selector_(selector) {}

  // The guidance layer of the keyboard (after the logo).
  void draw(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v) const;
  // The count-down, over the keyboard.
  void drawCountDown(Graphics& g, const SongSnapshot& s) const;
  // For five seconds after a run reached its end, on every screen.
  void drawSummary(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v) const;
  // Metronome view 1 (instead of the keyboard) or 2 (before the key ring).
  void drawMetronome(Graphics& g, const SongSnapshot& s, int view) const;
  void drawInformation(Graphics& g, const GuidanceViewState& v) const;

  // Screen point of a target; a rest lies on the side of `previous`.
  Point target(int keyIndex, int previous) const;
  // The chronometer colour of a key index.
  Color chronoColour(int keyIndex, const GuidanceViewState& v) const;

 private:
  void drawRhythm(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v) const;
  void drawPractice(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v) const;
  void drawDemonstration(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v) const;
  void drawRepetition(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v) const;
  void lyricBoxes(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v, Point at) const;
  void drawLyrics(Graphics& g, const SongSnapshot& s) const;

  void guideMark(Graphics& g, Point p, bool flashOn) const;
  void smallMark(Graphics& g, Point p, bool dot) const;
  void timeSector(Graphics& g, Point p, float fraction, float radius, Color c) const;
  void arrowPair(Graphics& g, Point a, Point b) const;
  void shortArrowPair(Graphics& g, Point a, Point b) const;
  void bar(Graphics& g, Point a, Point b, float thickness) const;
  void remainingNumber(Graphics& g, Point p, int n) const;
  void bigNumber(Graphics& g, Point p, int n) const;
  float diameter() const { return layout_.geometry().outerDiameter; }

  const NoteLayout& layout_;
  const NoteSelector& selector_;
};

}  // namespace sorvane
