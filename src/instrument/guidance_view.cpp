/*
 * Paints the song-guidance overlays on the instrument screen. draw() picks one painter by exercise
 * mode and state: rhythm play, practice, or the memory game's demonstration or repetition. Each
 * painter turns key indices into screen points through target() and builds its picture from shared
 * primitives: the ringed guide mark, a pie-shaped time sector, outlined arrows, bars and centred
 * numbers. drawCountDown, drawSummary, drawMetronome and drawInformation are separate entry points
 * for the caller to invoke. Everything reads the SongSnapshot, the per-frame GuidanceViewState,
 * the layout and the selector's atomics, and writes only to the Graphics.
 */
#include "instrument/guidance_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "instrument/instrument_view.h"

namespace sorvane {

namespace {

const Color kWhite{255, 255, 255};
const Color kBlack{0, 0, 0};
const Color kFlash{255, 70, 50};

Color grey(uint8_t v) { return Color(v, v, v); }

// Linear blend from a to b: f = 0 gives a, f = 1 gives b. drawRhythm calls mix(t0, prev,
// moveFraction), so a fraction of 1 puts the mark on the previous target.
Point mix(Point a, Point b, float f) { return Point{(1 - f) * a.x + f * b.x, (1 - f) * a.y + f * b.y}; }

// The radius of a time sector pulses with the beat: full on it, 0.512 half-way.
float pulse(double beats) { return static_cast<float>(std::pow(1.0 - 0.2 * std::fabs(std::sin(kPi * beats)), 3.0)); }

}  // namespace

// A real key maps straight to its layout point. A rest sits at mid-height on the left or right
// edge, on the side of `previous`. Example: width 1000 and previous key at x = 300 gives a rest at
// (50, h/2).
Point GuidanceView::target(int keyIndex, int previous) const {
  const LayoutGeometry& geo = layout_.geometry();
  if (keyIndex != kRestKey) return layout_.keyPoint(keyIndex);
  // When the previous entry is also a rest, the point at 0.95 width makes the rest fall on the
  // right edge.
  const Point p = previous == kRestKey ? Point{0.95f * geo.width, 0} : layout_.keyPoint(previous);
  return Point{p.x < geo.width / 2 ? 0.05f * geo.width : 0.95f * geo.width, 0.5f * geo.height};
}

// Centre and rest are grey. A negative index is a semitone, coloured by its note. An exercise
// chord is coloured by its trigger note shifted by the transpose. Any other key uses its layout
// note, or grey when it has none.
Color GuidanceView::chronoColour(int k, const GuidanceViewState& v) const {
  if (k == kCentreKey || k == kRestKey) return grey(80);
  if (k < 0) return v.colours.of(layout_.semitoneNote(-k));
  if (const ChordDef* c = layout_.exerciseChord(k)) return v.colours.of(c->triggerNote + layout_.params.transpose);
  int note = 0;
  return layout_.layoutNote(k, &note) ? v.colours.of(note) : grey(80);
}

// Three discs painted over each other: a white ring, a black or flash-red face, and a small white
// centre dot. The order matters, because each disc covers the one before.
void GuidanceView::guideMark(Graphics& g, Point p, bool flashOn) const {
  const float d = diameter();
  g.setFill(true);
  g.setColor(kWhite);
  g.circle(p.x, p.y, 0.08f * d);
  g.setColor(flashOn ? kFlash : kBlack);
  g.circle(p.x, p.y, 0.07f * d);
  g.setColor(kWhite);
  g.circle(p.x, p.y, 0.005f * d);
}

void GuidanceView::smallMark(Graphics& g, Point p, bool dot) const {
  const float d = diameter();
  g.setFill(true);
  g.setColor(kWhite);
  g.circle(p.x, p.y, 0.03f * d);
  g.setColor(kBlack);
  g.circle(p.x, p.y, 0.02f * d);
  if (dot) {
    g.setColor(kWhite);
    g.circle(p.x, p.y, 0.0025f * d);
  }
}

// Pie slice of `fraction` of a full turn. It starts at the point offset by -radius in y and turns
// toward +x in 128 steps. Example: fraction 0.25 keeps steps 0..32, giving 33 arc points plus the
// centre. Fractions above 1 stop at the full circle. A negative fraction leaves only the centre
// point.
void GuidanceView::timeSector(Graphics& g, Point p, float fraction, float radius, Color c) const {
  std::vector<Point> pts{p};
  for (int i = 0; i <= 128 && i / 128.0f <= fraction; ++i) {
    const float a = kTwoPi * static_cast<float>(i) / 128.0f;
    pts.push_back(Point{p.x + radius * std::sin(a), p.y - radius * std::cos(a)});
  }
  g.setFill(true);
  g.setColor(c);
  g.polygon(pts);
}

// A wide white arrow under a narrower black one, so the arrow shows on any background. The line
// width is put back to 1 afterwards for later drawing.
void GuidanceView::arrowPair(Graphics& g, Point a, Point b) const {
  const float d = diameter();
  g.setLineWidth(0.01f * d);
  g.setColor(kWhite);
  g.arrow(a.x, a.y, b.x, b.y, 0.015f * d);
  g.setLineWidth(0.004f * d);
  g.setColor(kBlack);
  g.arrow(a.x, a.y, b.x, b.y, 0.01f * d);
  g.setLineWidth(1);
}

// An arrow of fixed length 0.05 × diameter pointing toward b. Example: diameter 400 and len 200
// give k = 0.1, an arrow 20 long. If b is nearer than that, the arrow runs past it. Zero length
// returns early so k never divides by zero.
void GuidanceView::shortArrowPair(Graphics& g, Point a, Point b) const {
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  if (len <= 0) return;
  const float k = 0.05f * diameter() / len;
  arrowPair(g, a, Point{a.x + k * (b.x - a.x), a.y + k * (b.y - a.y)});
}

// A filled rectangle centred on the midpoint, as long as the a–b distance and turned to the a→b
// angle.
void GuidanceView::bar(Graphics& g, Point a, Point b, float thickness) const {
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  g.setFill(true);
  g.rotatedRect((a.x + b.x) / 2, (a.y + b.y) / 2, len, thickness, std::atan2(b.y - a.y, b.x - a.x));
}

// Centred horizontally on p. The vertical offset is half the text height, with the opposite sign
// to bigNumber's.
void GuidanceView::remainingNumber(Graphics& g, Point p, int n) const {
  const std::string t = std::to_string(n);
  g.setColor(grey(150));
  g.text(FontSize::Small, t, p.x - g.textWidth(FontSize::Small, t) / 2,
         p.y - 0.5f * g.textHeight(FontSize::Small, t));
}

void GuidanceView::bigNumber(Graphics& g, Point p, int n) const {
  const std::string t = std::to_string(n);
  g.setColor(kWhite);
  g.text(FontSize::Large, t, p.x - g.textWidth(FontSize::Large, t) / 2,
         p.y + 0.5f * g.textHeight(FontSize::Large, t));
}

// ---------------------------------------------------------------- the layer

void GuidanceView::draw(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v) const {
  // Nothing is drawn in free play or with no song loaded. Rhythm mode draws only while playing,
  // practice only while stopPlay is set, and the memory game draws either the demonstration or the
  // repetition.
  if (s.freePlay || !s.loaded) return;
  switch (s.mode) {
    case ExerciseMode::PlayWithRhythm:
      if (s.playing) drawRhythm(g, s, v);
      break;
    case ExerciseMode::PracticeWithoutRhythm:
      if (s.stopPlay) drawPractice(g, s, v);
      break;
    case ExerciseMode::MemoryGame:
      if (s.demonstrating) drawDemonstration(g, s, v);
      else drawRepetition(g, s, v);
      break;
  }
}

// Per-note lyrics take precedence and the method returns after them. Words run left to right, each
// advanced by its own width plus a space. The yellow highlight of index 0 appears only after the
// first entry, since entry 0 skips that index.
void GuidanceView::drawLyrics(Graphics& g, const SongSnapshot& s) const {
  const LayoutGeometry& geo = layout_.geometry();
  const float x = 0.025f * geo.width, y = 0.5f * geo.height;
  if (!s.noteLyrics.empty()) {
    // The first entry shows only what comes next; later ones show the current word highlighted.
    size_t from = s.guide.entry == 0 ? 1 : 0;
    float at = x;
    for (size_t i = from; i < s.noteLyrics.size(); ++i) {
      g.setColor(i == 0 ? Color(255, 255, 80) : kWhite);
      g.text(FontSize::Small, s.noteLyrics[i], at, y);
      at += g.textWidth(FontSize::Small, s.noteLyrics[i] + " ");
    }
    return;
  }
  if (s.lyrics.empty()) return;
  g.setColor(kWhite);
  // A line and the next one come joined by "\n\n": one text line each.
  const float lh = g.lineHeight(FontSize::Small);
  // Each '\n'-separated piece is drawn one line height lower. Example: "a\n\nb" draws "a", an
  // empty line, then "b".
  size_t start = 0;
  for (int i = 0;; ++i) {
    const size_t nl = s.lyrics.find('\n', start);
    g.text(FontSize::Small, s.lyrics.substr(start, nl == std::string::npos ? std::string::npos : nl - start), x,
           y + lh * static_cast<float>(i));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

void GuidanceView::drawRhythm(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v) const {
  drawLyrics(g, s);
  const GuideSnapshot& gd = s.guide;
  if (v.guideStyle == GuideStyle::None || !gd.active) return;
  const double p = s.position;
  // Each target's rest side is decided by the other target, so a rest leans toward the key next to
  // it.
  const Point t0 = target(gd.target, gd.previousTarget);
  const Point prev = target(gd.previousTarget, gd.target);
  const Point gp = mix(t0, prev, gd.moveFraction);
  const bool hasNext = gd.lookAheadCount > 0;
  const Point t1 = hasNext ? target(gd.lookAhead[0], gd.target) : t0;
  // Position × 200 / 50, truncated twice, steps once every quarter of a position unit. Example: p
  // = 0.1 gives 0 (flash on), p = 0.3 gives 1 (off). A negative p gives a negative odd remainder,
  // so no flash.
  const long long phase = static_cast<long long>(std::trunc(std::trunc(p * 200) / 50));
  guideMark(g, gp, v.flashing && phase % 2 == 0);
  const Color sector = v.colouredChrono ? (hasNext ? chronoColour(gd.lookAhead[0], v) : kBlack) : grey(180);
  timeSector(g, gp, gd.remaining, 0.05f * diameter() * pulse(p), sector);
  // Time left in seconds. Example: remaining 0.5, duration 2, tempo 120 gives 0.5 s. The tempo
  // floor keeps the division finite.
  const float secondsLeft = gd.remaining * gd.duration * 60.0f / std::max(s.effectiveTempo, 1e-3f);
  // In the last kHelpCircleSeconds before the next entry, the next target gets a small mark and a
  // bar plus an arrow leading to it. Otherwise LongLine (or having no next entry) points at the
  // current target, adding an arrow onward once p passes the entry's start. Any other style shows
  // a short arrow toward the next target.
  if (hasNext && secondsLeft < kHelpCircleSeconds) {
    smallMark(g, t1, false);
    g.setColor(kWhite);
    bar(g, gp, t1, 0.02f * diameter());
    arrowPair(g, gp, t1);
  } else if (v.guideStyle == GuideStyle::LongLine || !hasNext) {
    arrowPair(g, gp, t0);
    if (v.guideStyle == GuideStyle::LongLine && hasNext && p > gd.start) arrowPair(g, t0, t1);
  } else {
    shortArrowPair(g, gp, t1);
  }
  // Remaining quarters, truncated: remaining 0.5 × duration 3 shows 1.
  remainingNumber(g, gp, static_cast<int>(std::trunc(gd.remaining * gd.duration)));
  if (v.lyricsOnNotes && s.noteLyrics.size() > 1 && !s.noteLyrics[1].empty())
    drawTextBox(g, FontSize::Small, s.noteLyrics[1], gp.x, gp.y);
  if (v.lyricsOnNotes && !s.guideLine.empty()) drawTextBox(g, FontSize::Small, s.guideLine, gp.x, gp.y);
}

// The lyric of the entry and the lyric line at its start, as text boxes.
void GuidanceView::lyricBoxes(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v, Point at) const {
  if (!v.lyricsOnNotes) return;
  if (!s.guideLyric.empty()) drawTextBox(g, FontSize::Small, s.guideLyric, at.x, at.y);
  if (!s.guideLine.empty()) drawTextBox(g, FontSize::Small, s.guideLine, at.x, at.y);
}

// The entry played last shows at the feedback point with the time it lasts
// running out; the target of the next entry shakes once it is due.
void GuidanceView::drawPractice(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v) const {
  const GuideSnapshot& gd = s.guide;
  if (v.guideStyle == GuideStyle::None) return;
  if (s.slaveMode && s.noteCounter >= s.melodyLength && s.practicePlayed >= 0) {
    // The teacher stepped past the last note: the mark rests where it ended.
    guideMark(g, target(s.practicePlayedKey, s.practicePlayedPreviousKey), false);
    return;
  }
  if (!gd.active || s.noteCounter >= s.melodyLength) return;
  const Point t0 = target(gd.target, gd.previousTarget);
  // Milliseconds per quarter, e.g. tempo 120 gives 500. The floors here and in playedMs keep every
  // divisor non-zero.
  const float msPerQuarter = 60000.0f / std::max(s.effectiveTempo, 1e-3f);
  const bool played = s.noteCounter > 0 && s.practicePlayed >= 0;
  const Point fp = played ? target(s.practicePlayedKey, s.practicePlayedPreviousKey) : t0;
  const float duration = played ? s.practicePlayedDuration : gd.duration;
  const float playedMs = std::max(std::trunc(duration * msPerQuarter), 1.0f);
  const int64_t since = played ? v.now - s.practiceGestureMillis : 0;
  // e is the played entry's time fraction still left. Example: playedMs 500, gesture at 1000, now
  // 1200 gives 0.6. Before anything is played the terms cancel to exactly 1.
  float e = (static_cast<float>(played ? s.practiceGestureMillis : v.now) + playedMs - static_cast<float>(v.now)) /
            playedMs;
  // Flash toggles every 250 ms and is on in the odd slots.
  const bool flashOn = v.flashing && (v.now / 250) % 2 == 1;
  if (!s.leftLyric.empty()) {
    g.setColor(kWhite);
    g.text(FontSize::Small, s.leftLyric, 0.025f * layout_.geometry().width, 0.5f * layout_.geometry().height);
  }
  const auto lyric = [&](Point at) { lyricBoxes(g, s, v, at); };
  // In slave mode the played entry stays marked until the next arrow key.
  if (s.slaveMode && played) e = std::max(e, 0.001f);
  // The played mark stays while its time runs, or indefinitely in slave mode. Once the time is up,
  // e is set to 0 so the number reads 0 and the shake branch below fires.
  if (played && (s.slaveMode || static_cast<float>(since) < playedMs)) {
    guideMark(g, fp, flashOn);
    timeSector(g, fp, e, 0.05f * diameter(), v.colouredChrono ? chronoColour(gd.target, v) : grey(180));
    if (v.guideStyle == GuideStyle::ShortLine) shortArrowPair(g, fp, t0);
    else arrowPair(g, fp, t0);
    lyric(fp);
  } else if (played) {
    e = 0;
  }
  const auto shaking = [&] {
    // The offset swings across ±1% of the width. (now × 3) mod 628 / 100 covers 0 to 6.28 rad, one
    // cycle about every 209 ms.
    const float shake = 0.01f * layout_.geometry().width * std::sin(static_cast<float>((v.now * 3) % 628) / 100.0f);
    guideMark(g, Point{t0.x + shake, t0.y}, flashOn);
    lyric(t0);
  };
  // Slave mode shows only the count, with no shaking or look-ahead.
  if (s.slaveMode) {
    remainingNumber(g, fp, static_cast<int>(std::trunc(e * duration)));
    return;
  }
  if (!played) {
    shaking();
    return;
  }
  // Within the last 0.3 s of the played entry, a dotted small mark previews the target, and the
  // target shakes once time is up. Example: e 0.5, duration 1, 500 ms per quarter gives 0.25 s, so
  // the small mark shows.
  if (e * duration * msPerQuarter / 1000.0f < 0.3f) {
    if (e <= 0) shaking();
    else smallMark(g, t0, true);
  }
  remainingNumber(g, fp, static_cast<int>(std::trunc(e * duration)));
}

void GuidanceView::drawDemonstration(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v) const {
  const GuideSnapshot& gd = s.guide;
  if (v.guideStyle == GuideStyle::None || !gd.active) return;
  const Point gp = target(gd.target, gd.previousTarget);
  guideMark(g, gp, false);
  // Negative positions count as 0, so the pulse during the count-in runs from the progress value
  // alone.
  const double beats = s.progressValue + std::max(s.position, 0.0);
  timeSector(g, gp, gd.remaining, 0.05f * diameter() * pulse(beats), grey(80));
  // The arrow ahead is left out on the last entry of the melody and the last of the memory span.
  if (gd.entry < s.melodyLength - 1 && gd.entry < s.memorySpan - 1 && gd.lookAheadCount > 0)
    shortArrowPair(g, gp, target(gd.lookAhead[0], gd.target));
  // One-based number within the current sequence. Example: progressValue 4 and entry 5 show 2.
  bigNumber(g, gp, gd.entry - s.progressValue + 1);
  if (v.lyricsOnNotes && !s.guideLyric.empty()) drawTextBox(g, FontSize::Small, s.guideLyric, gp.x, gp.y);
}

void GuidanceView::drawRepetition(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v) const {
  const LayoutGeometry& geo = layout_.geometry();
  Point q{geo.width / 2, geo.height / 2};
  const NoteState state = selector_.noteState.load();
  // The mark follows the answer only while the sequence is still being answered.
  const bool answering = s.memoryState == MemoryState::Wrong || s.memoryState == MemoryState::Correct;
  // Key states use keyPoint(currentKey + 1), and a semitone uses the negated index, as in
  // chronoColour. A release puts the mark at the right edge for gaze angles in [π/2, 3π/2) and at
  // the left edge otherwise.
  if (s.noteCounter > 0 && state != NoteState::Centre && answering) {
    if (state == NoteState::Key) q = layout_.keyPoint(selector_.currentKey.load() + 1);
    else if (state == NoteState::Semitone) q = layout_.keyPoint(-selector_.currentKey.load());
    else if (state == NoteState::Released) {
      const float a = selector_.gazeAngle.load();
      q = Point{a >= kPi / 2 && a < 3 * kPi / 2 ? 0.95f * geo.width : 0.05f * geo.width, 0.5f * geo.height};
    }
  }
  const float band = (geo.outerRel - geo.innerRel) * geo.ringHeight;
  const float r = band * 0.18f;
  g.setFill(true);
  g.setColor(kBlack);
  g.circle(q.x, q.y, r);
  // Share of the current sequence answered. Example: progress 2, span 6, counter 4 gives 0.5.
  // max(1, …) avoids a zero divisor when span equals progress.
  const float fraction = static_cast<float>(s.noteCounter - s.progressValue) /
                         static_cast<float>(std::max(1, s.memorySpan - s.progressValue));
  timeSector(g, q, fraction, r / 2, grey(80));
  const auto picture = [&](const ImageHandle& img, Color tint, float side, float dy) {
    g.setColor(tint);
    g.image(img, q.x - side / 2, q.y + dy - side / 2, side, side);
  };
  const float side = band * 0.15f;
  switch (s.feedback) {
    case MemoryFeedback::Correct: picture(v.correct, Color(0, 255, 0), side, 0); break;
    case MemoryFeedback::SequenceDone: picture(v.correct, Color(0, 0, 255), side, 0); break;
    // Two green pictures, one offset up and one down by 1% of the height, mark a finished melody.
    case MemoryFeedback::MelodyDone:
      picture(v.correct, Color(0, 255, 0), side, -0.01f * geo.height);
      picture(v.correct, Color(0, 255, 0), side, 0.01f * geo.height);
      break;
    case MemoryFeedback::Wrong: picture(v.error, Color(255, 0, 0), band * 0.25f, 0); break;
    case MemoryFeedback::None: break;
  }
  bigNumber(g, q, s.noteCounter - s.progressValue);
  if (s.noteCounter > 0) lyricBoxes(g, s, v, q);
}

// ---------------------------------------------------------------- over the keyboard

void GuidanceView::drawCountDown(Graphics& g, const SongSnapshot& s) const {
  // Drawn only in rhythm mode while playing, up to and including position 0. The disc is drawn
  // only while the position is below 0.
  if (!s.playing || s.mode != ExerciseMode::PlayWithRhythm || s.position > 0) return;
  const LayoutGeometry& geo = layout_.geometry();
  const int k = std::abs(s.firstKey);
  if (s.position < 0) {
    // A first entry on the centre or a rest names no key: the disc stands
    // where the player will look first, the centre or the rest area.
    const Point p = k == kCentreKey || k == kRestKey
                        ? layout_.keyPoint(k)
                        : layout_.pointAt((static_cast<float>(k) - 0.5f) * geo.keyAngle + geo.rotation,
                                          (geo.outerRadius + geo.innerRadius) / 4);
    g.setFill(true);
    g.setColor(Color(255, 255, 255, 50));
    g.circle(p.x, p.y, geo.outerDiameter / 20);
  }
  drawTextBox(g, FontSize::Huge, std::to_string(s.countDown), 0.5f * geo.width, 0.5f * geo.height, 0.03f);
}

void GuidanceView::drawSummary(Graphics& g, const SongSnapshot& s, const GuidanceViewState& v) const {
  // A negative endMillis means no run has ended. Example: an end at 10000 shows the summary while
  // now is below 15000. Both figures are truncated toward zero.
  if (s.endMillis < 0 || v.now - s.endMillis >= kSummaryMillis) return;
  const std::string text = "accuracy: " + std::to_string(static_cast<int>(std::trunc(s.result.accuracy))) +
                           "%\nscore:        " + std::to_string(static_cast<int>(std::trunc(s.result.totalScore))) +
                           "%";
  drawTextBox(g, FontSize::Large, text, 0.5f * g.width(), 0.5f * g.height(), 0.02f);
}

void GuidanceView::drawMetronome(Graphics& g, const SongSnapshot& s, int view) const {
  if (view != 1 && view != 2) return;
  const float w = static_cast<float>(g.width()), h = static_cast<float>(g.height());
  // At least one beat per bar, so the division and modulo below never use 0.
  const int c = std::max(s.countDownLength, 1);
  const double p = s.position;
  const FontSize font = view == 1 ? FontSize::Huge : FontSize::Medium;
  g.setColor(kWhite);
  if (p <= 0) {
    // Count-in numbers: p = −2.5 shows 3, p = −0.3 shows 1, p = 0 shows 1.
    const std::string t = std::to_string(static_cast<long long>(1 - std::trunc(p)));
    if (view == 1) g.text(font, t, 0.45f * w, 0.6f * h);
    else g.text(font, t, 0.9f * w, 0.43f * h);
    return;
  }
  const long long whole = static_cast<long long>(std::trunc(p));
  // One-based bar and beat. Example: c = 4 and p = 5.7 give whole 5, so bar 2, beat 2.
  const std::string barText = std::to_string(whole / c + 1), beatText = std::to_string(whole % c + 1);
  if (view == 1) {
    g.text(font, barText, 0.1f * w, 0.35f * h);
    g.text(font, beatText, 0.8f * w, 0.35f * h);
  } else {
    g.text(font, barText, 0.9f * w, 0.46f * h);
    g.text(font, beatText, 0.95f * w, 0.46f * h);
  }
  // One circle per beat, filled only for the current one. The final setFill leaves filling on,
  // whatever the last circle set.
  for (int j = 0; j < c; ++j) {
    g.setFill(j == whole % c);
    if (view == 1) g.circle((static_cast<float>(j) / c + 0.125f) * w, 0.6f * h, 0.07f * w);
    else g.circle((0.9f + 0.1f * static_cast<float>(j) / c) * w, 0.4f * h, 0.01f * w);
  }
  g.setFill(true);
}

void GuidanceView::drawInformation(Graphics& g, const GuidanceViewState& v) const {
  // Hidden while buttons are locked or when there is no text.
  if (v.buttonsLocked || v.information.empty()) return;
  const float w = static_cast<float>(g.width()), h = static_cast<float>(g.height());
  // The box's first baseline sits at 0.03 H: centre it from its line count.
  const int lines = 1 + static_cast<int>(std::count(v.information.begin(), v.information.end(), '\n'));
  const float lh = g.lineHeight(FontSize::Small);
  // Example: three lines put the centre at 0.03 h − 0.8 lh + 1.5 lh.
  drawTextBox(g, FontSize::Small, v.information, 0.9f * w, 0.03f * h - 0.8f * lh + lh * lines / 2);
}

}  // namespace sorvane
