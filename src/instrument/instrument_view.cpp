/*
 * Paints the circular instrument from the note layout, the note selector's atomic state and a
 * per-frame InstrumentViewState, without changing any of them. Each key is a ring sector built
 * from two arcs, so its shape, colour, label and marks all follow one angle rule: key k spans key
 * fractions k - 1 to k, and its centre sits at (k - 0.5) × keyAngle + rotation. drawKeyboard
 * paints the base layers (ring, semitone keys, centre disc, logo), then the guidance hook, then
 * the top layers (labels, marks, pictures, buttons), and callers can split it the same way. The
 * overlays and the inactive-window message are separate calls made later in the frame.
 */
#include "instrument/instrument_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorvane {

namespace {

const Color kWhite{255, 255, 255};
const Color kBlack{0, 0, 0};
Color grey(uint8_t v) { return Color(v, v, v); }

// Points along a circle of radius r from key fraction `from` to `to` (in key
// units) in steps of 0.02, ending exactly at `to`.
void arc(const NoteLayout& layout, float from, float to, float r, std::vector<Point>& out) {
  // Key fractions become angles as f × keyAngle + rotation, the same rule the key centres use
  // elsewhere in this file.
  const LayoutGeometry& geo = layout.geometry();
  const float step = from <= to ? 0.02f : -0.02f;
  // The loop walks until f passes `to`, and the last point is then added exactly at `to`. For
  // example, from 2 to 3 gives about 51 points, 2.00 to 3.00, with 3 added once more.
  for (int i = 0;; ++i) {
    const float f = from + i * step;
    if (step > 0 ? f > to : f < to) break;
    out.push_back(layout.pointAt(f * geo.keyAngle + geo.rotation, r));
  }
  out.push_back(layout.pointAt(to * geo.keyAngle + geo.rotation, r));
}

// A ring sector from key fraction a0 to a1 between radii rIn and rOut.
std::vector<Point> sector(const NoteLayout& layout, float a0, float a1, float rIn, float rOut) {
  // The outer arc runs a0 to a1 and the inner arc runs back a1 to a0, so together the points go
  // round the sector as one closed outline. A one-key sector needs about 52 points per arc, which
  // is why 110 are reserved.
  std::vector<Point> pts;
  pts.reserve(110);
  arc(layout, a0, a1, rOut, pts);
  arc(layout, a1, a0, rIn, pts);
  return pts;
}

}  // namespace

// Splits the text at each '\n'. A trailing newline gives one empty last line, which still adds a
// line of height to the box.
void drawTextBox(Graphics& g, FontSize font, const std::string& text, float cx, float cy, float marginFraction) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  float width = 0;
  for (const std::string& l : lines) width = std::max(width, g.textWidth(font, l));
  const float lh = g.lineHeight(font);
  const float height = lh * static_cast<float>(lines.size());
  // The margin is a fraction of the window height, not the text height. With the default 0.01 on a
  // 1080-pixel window, that is 10.8 pixels on every side.
  const float margin = marginFraction * static_cast<float>(g.height());
  const float left = cx - width / 2, top = cy - height / 2;
  g.setFill(true);
  g.setColor(Color(0, 0, 0, 127));
  g.rect(left - margin, top - margin, width + 2 * margin, height + 2 * margin);
  g.setColor(kWhite);
  // Each baseline sits 0.8 of a line height below the top of its line, so the glyphs fall inside
  // the box.
  for (size_t i = 0; i < lines.size(); ++i) g.text(font, lines[i], left, top + lh * (static_cast<float>(i) + 0.8f));
}

// A key is drawn when it is used by the score, while unscored play is on, or whenever unused keys
// are not being hidden.
bool InstrumentView::keyShown(int k, const InstrumentViewState& s) const {
  return layout_.keyIsUsed(k) || s.unscoredNow || !s.hideNotUsedNotes;
}

bool InstrumentView::keyActive(int k) const {
  // shownKey is one lower than the key number here, so shownKey 0 means key 1. The key only counts
  // as active while the note state is Key.
  return selector_.shownKey.load() + 1 == k && selector_.noteState.load() == NoteState::Key;
}

Color InstrumentView::keyColour(int k, const InstrumentViewState& s) const {
  // Unused keys, outside unscored play, are black when hidden and dark grey otherwise.
  if (!layout_.keyIsUsed(k) && !s.unscoredNow) return s.hideNotUsedNotes ? kBlack : grey(29);
  if (s.oldColor) {
    // The legacy palette is a brown ramp over the key numbers. With 12 keys, c = 21.25, so key 12
    // gives (178, 76, 25) and key 1 gives (14, 6, 2).
    const float c = 255.0f / static_cast<float>(layout_.keyCount());
    return Color(static_cast<uint8_t>(k * 0.7f * c), static_cast<uint8_t>(k * 0.3f * c),
                 static_cast<uint8_t>(k * 0.1f * c));
  }
  // A chord exercise colours the key by its trigger note shifted by the layout's transpose.
  // Otherwise the key takes the colour of its layout note, or grey when it has none.
  if (const ChordDef* chord = layout_.exerciseChord(k)) return s.colours.of(chord->triggerNote + layout_.params.transpose);
  int note;
  return layout_.layoutNote(k, &note) ? s.colours.of(note) : grey(29);
}

void InstrumentView::drawBackground(Graphics& g, const InstrumentViewState& s) const {
  Color c = s.colours.background;
  // Kept at full red rather than wrapping round when the colour is already bright.
  if (s.unscoredNow) c.r = static_cast<uint8_t>(std::min(255, c.r + 60));
  g.clear(c);
}

void InstrumentView::drawKeyRing(Graphics& g, const InstrumentViewState& s) const {
  const LayoutGeometry& geo = layout_.geometry();
  const int n = layout_.keyCount();
  const bool releasedNow = selector_.noteState.load() == NoteState::Released;
  g.setFill(true);
  for (int k = 1; k <= n; ++k) {
    // The active key is inset by 0.06 of a key at each side. It loses 2% of the outer radius and
    // gains 0.02 × outerRadius at the inner edge, so it looks pressed.
    const float a = keyActive(k) ? 0.06f : 0.0f;
    const float outer = geo.outerRadius * (1 - 0.02f * a / 0.06f);
    const float inner = geo.innerRadius + (a > 0 ? 0.02f * geo.outerRadius : 0.0f);
    g.setColor(keyColour(k, s));
    g.polygon(sector(layout_, k - 1 + a, k - a, inner, outer));
    // With inner release on, each key gets a grey band from 0.8 to 1.0 of the inner radius with a
    // white dot at its middle. While the note is released, the band narrows to 0.824–0.97 and the
    // dot shrinks.
    if (layout_.params.innerRelease != 0) {
      const float r0 = (releasedNow ? 0.824f : 0.8f) * geo.innerRadius;
      const float r1 = (releasedNow ? 0.97f : 1.0f) * geo.innerRadius;
      g.setColor(grey(80));
      g.polygon(sector(layout_, k - 1.0f, static_cast<float>(k), r0, r1));
      g.setColor(kWhite);
      const Point dot = layout_.pointAt((k - 0.5f) * geo.keyAngle + geo.rotation, (r0 + r1) / 2);
      g.circle(dot.x, dot.y, (releasedNow ? 0.0023f : 0.003f) * geo.outerDiameter);
    }
  }
  // The start of the ring. Its outer corners sit just outside the circle, so
  // that with few, wide keys the straight outer edge still covers the keys'
  // arc between them instead of leaving slivers of colour in the mark.
  const float d = 0.1f * geo.keyAngle;
  // Dividing by cos(d) puts the corners at ±d far enough out that the straight edge between them
  // touches the outer circle at its middle. That is (R / cos d) × cos d = R, so the edge never
  // falls inside the ring.
  const float outerCorner = geo.outerRadius / std::cos(d);
  g.setColor(kBlack);
  g.polygon({layout_.pointAt(geo.rotation - d, outerCorner), layout_.pointAt(geo.rotation + d, outerCorner),
             layout_.pointAt(geo.rotation + d, geo.innerRadius), layout_.pointAt(geo.rotation - d, geo.innerRadius)});
}

void InstrumentView::drawSemitoneKeys(Graphics& g, const InstrumentViewState& s,
                                      const std::function<void()>& buttons) const {
  const LayoutGeometry& geo = layout_.geometry();
  const int current = selector_.currentSemitone.load();
  g.setFill(true);
  for (int k = 1; k <= layout_.keyCount(); ++k) {
    const unsigned mark = layout_.markOf(k);
    // Mark 0 means the key has no semitone key. Mark 1 is drawn at full size and mark 2 at half
    // size, and mark 2 is left out entirely when unused notes are hidden.
    if (mark == 0) continue;
    if (!(s.hideNotUsedNotes && mark == 2)) {
      const float scale = mark == 1 ? 1.0f : 0.5f;
      const bool isCurrent = k == current;
      // The semitone key of key k is located through keyPoint with -k, as drawSemitoneMarks does
      // too.
      const Point c = layout_.keyPoint(-k);
      g.setColor(kWhite);
      // A white disc with a coloured disc on top leaves a white rim. Normally that is R against
      // 0.9R, a rim of 0.1R. For the current semitone it is 0.9R against 0.81R, so the whole key
      // looks smaller.
      g.circle(c.x, c.y, scale * geo.semitoneRadius * (isCurrent ? 0.9f : 1.0f));
      Color colour = grey(80);
      if (mark == 2) {
        colour = grey(19);
      } else if (!s.oldColor) {
        int note = 0;
        if (const ChordDef* chord = layout_.exerciseChord(k)) {
          // The semitone key is coloured by the note one above its key's note or chord trigger.
          colour = s.colours.of(chord->triggerNote + layout_.params.transpose + 1);
        } else if (layout_.layoutNote(k, &note)) {
          colour = s.colours.of(note + 1);
        }
      }
      g.setColor(colour);
      g.circle(c.x, c.y, scale * (0.9f * geo.semitoneRadius - (isCurrent ? 0.09f * geo.semitoneRadius : 0.0f)));
    }
  }
  if (buttons) buttons();
}

void InstrumentView::drawCentreDisc(Graphics& g, const InstrumentViewState& s) const {
  // The disc shows only while replay is armed and key 0 is used, or unscored play is on. It
  // shrinks from 0.11 to 0.10 of the scale while the centre is the selected state.
  if (!((layout_.keyIsUsed(0) || s.unscoredNow) && selector_.replayArmed.load())) return;
  const LayoutGeometry& geo = layout_.geometry();
  const float f = selector_.noteState.load() == NoteState::Centre ? 0.10f : 0.11f;
  g.setFill(true);
  g.setColor(grey(80));
  g.circle(geo.width / 2, geo.height / 2, f * geo.outerRel * geo.ringHeight);
}

void InstrumentView::drawLogo(Graphics& g, const InstrumentViewState& s) const {
  // A missing logo, or one with no height, is skipped, which also keeps the aspect ratio below
  // from dividing by zero.
  if (!s.logo.loaded() || s.logo.height <= 0) return;
  const LayoutGeometry& geo = layout_.geometry();
  float h = 0.25f * geo.outerRel * geo.ringHeight;
  // The logo shrinks by 10% while the gaze is within the centre radius of the screen centre.
  if (std::hypot(s.gaze.x - geo.width / 2, s.gaze.y - geo.height / 2) <= geo.centreRadius) h *= 0.9f;
  const float w = h * static_cast<float>(s.logo.width) / static_cast<float>(s.logo.height);
  g.setColor(kWhite);
  g.image(s.logo, geo.width / 2 - w / 2, geo.height / 2 - h / 2, w, h);
}

std::vector<KeyLabel> InstrumentView::keyLabels(const InstrumentViewState& s) const {
  std::vector<KeyLabel> labels;
  for (int k = 1; k <= layout_.keyCount(); ++k) {
    KeyLabel l;
    int note;
    // Label precedence: an exercise chord's name comes first. Next, in free play with a chord set,
    // the set's chord for the key, or "?" when it has none. Then the note name. Otherwise the
    // label stays empty, and empty labels are not drawn.
    if (const ChordDef* chord = layout_.exerciseChord(k)) {
      l.text = chord->name;
    } else if (layout_.freePlay && !layout_.chordSet.empty()) {
      const LayoutChord* c = layout_.setChord(k);
      l.text = c ? c->name : "?";
    } else if (layout_.layoutNote(k, &note)) {
      l = KeyLabel{noteName(note, s.notation), note, true};
    }
    labels.push_back(l);
  }
  // Flat spelling is applied to the whole list at once, after every key has its label.
  spellWithFlats(labels, s.notation, s.keySignatureSharps);
  return labels;
}

void InstrumentView::markCircle(Graphics& g, Point p, float radius) const {
  g.setFill(true);
  g.setColor(kWhite);
  g.circle(p.x, p.y, radius);
  // The circle is painted as a white fill and a black outline, and fill is turned back on for the
  // callers that follow.
  g.setFill(false);
  g.setColor(kBlack);
  g.circle(p.x, p.y, radius);
  g.setFill(true);
}

void InstrumentView::drawKeyLabelsAndMarks(Graphics& g, const InstrumentViewState& s,
                                           const std::function<void()>& buttons) const {
  const LayoutGeometry& geo = layout_.geometry();
  const int n = layout_.keyCount();
  g.setLineWidth(0.001f * geo.outerDiameter);
  for (int k = 1; k <= n; ++k) {
    if (!keyShown(k, s)) continue;
    const bool active = keyActive(k);
    const float angle = (k - 0.5f) * geo.keyAngle + geo.rotation;
    const float radius = (active ? 0.003f : 0.004f) * geo.outerDiameter;
    // With distance-to-volume, five marks split the span between the radii into sixths. For inner
    // 100 and outer 400, they sit at 150, 200, 250, 300 and 350. On the active key they move in by
    // p at each end, following its inset shape.
    if (s.distanceToVolume) {
      const float p = active ? 0.02f * geo.outerRadius : 0.0f;
      for (int l = 1; l <= 5; ++l) {
        const float r = p + l * (geo.outerRadius - 2 * p - geo.innerRadius) / 6 + geo.innerRadius;
        markCircle(g, layout_.pointAt(angle, r), radius);
      }
    } else {
      markCircle(g, layout_.pointAt(angle, (geo.innerRadius + geo.outerRadius) / 2), radius);
    }
  }
  if (buttons) buttons();
  const std::vector<KeyLabel> labels = keyLabels(s);
  // Labels sit at 0.7 of the inner radius, pulled in by a further 11% when inner release is on.
  // For example, 0.623 × innerRadius when it is 1.
  const float r = 0.7f * geo.innerRadius * (1 - 0.11f * static_cast<float>(layout_.params.innerRelease));
  for (int k = 1; k <= n; ++k) {
    const bool used = layout_.keyIsUsed(k) || s.unscoredNow;
    // keyLabels holds one entry per key starting at key 1, hence the index k - 1.
    if ((s.hideNotUsedNotes && !used) || labels[k - 1].text.empty()) continue;
    const std::string& text = labels[k - 1].text;
    const Point c = layout_.pointAt((k - 0.5f) * geo.keyAngle + geo.rotation, r);
    g.setColor(used ? keyColour(k, s) : grey(29));
    // Half the text width left and half its height down centre the text on the label point.
    g.text(FontSize::Medium, text, c.x - g.textWidth(FontSize::Medium, text) / 2,
           c.y + g.textHeight(FontSize::Medium, text) / 2);
  }
}

void InstrumentView::drawAnimalPictures(Graphics& g, const InstrumentViewState& s) const {
  if (s.animalPictures.empty()) return;
  const int count = static_cast<int>(s.animalPictures.size());
  g.setColor(kBlack);  // silhouettes
  for (int k = 1; k <= layout_.keyCount(); ++k) {
    int note;
    if (!layout_.layoutNote(k, &note)) continue;
    // The note picks a picture cyclically, also for negative notes. With 4 pictures, note 6 picks
    // 2 and note -1 picks 3.
    const ImageHandle& img = s.animalPictures[((note % count) + count) % count];
    const float side = 2 * s.noteButtonRadius;
    // Keys beyond the hover list count as not hovered. A hovered key's picture is lifted by 0.6 of
    // the button radius.
    const bool hovered = k < static_cast<int>(s.noteButtonHovered.size()) && s.noteButtonHovered[k];
    const Point c = layout_.keyPoint(k);
    const float lift = hovered ? 0.6f * s.noteButtonRadius : 0.0f;
    g.image(img, c.x - side / 2, c.y - side / 2 - lift, side, side);
  }
}

void InstrumentView::drawSemitoneMarks(Graphics& g) const {
  const LayoutGeometry& geo = layout_.geometry();
  const int current = selector_.currentSemitone.load();
  g.setLineWidth(0.001f * geo.outerDiameter);
  for (int k = 1; k <= layout_.keyCount(); ++k) {
    if (layout_.markOf(k) == 0) continue;
    markCircle(g, layout_.keyPoint(-k), (k == current ? 0.003f : 0.004f) * geo.outerDiameter);
  }
}

void InstrumentView::drawRadiusPreview(Graphics& g, const InstrumentViewState& s) const {
  if (!s.radiusPreview) return;
  const LayoutGeometry& geo = layout_.geometry();
  const float cx = geo.width / 2, cy = geo.height / 2;
  // Each stepper unit is 0.05 of the ring height, so the defaults 11 and 6 give radii of 0.55 and
  // 0.30 of it.
  const float outer = s.outerStepper * 0.05f * geo.ringHeight;
  g.setFill(true);
  g.setColor(Color(s.buttonColour.r, s.buttonColour.g, s.buttonColour.b, 50));
  g.circle(cx, cy, outer);
  g.setColor(kBlack);
  g.circle(cx, cy, s.innerStepper * 0.05f * geo.ringHeight);
  g.setColor(Color(s.buttonColour.r, s.buttonColour.g, s.buttonColour.b, 30));
  // A semitone-sized disc on the right edge of the outer circle shows how large the semitone keys
  // will be there.
  g.circle(cx + outer, cy, geo.semitoneRadius);
}

void InstrumentView::drawKeyboard(Graphics& g, const InstrumentViewState& s, const KeyboardHooks& hooks) const {
  drawKeyboardBase(g, s, hooks);
  if (hooks.guidance) hooks.guidance();
  drawKeyboardTop(g, s, hooks);
}

void InstrumentView::drawKeyboardBase(Graphics& g, const InstrumentViewState& s, const KeyboardHooks& hooks) const {
  drawKeyRing(g, s);
  drawSemitoneKeys(g, s, hooks.semitoneButtons);
  drawCentreDisc(g, s);
  drawLogo(g, s);
}

void InstrumentView::drawKeyboardTop(Graphics& g, const InstrumentViewState& s, const KeyboardHooks& hooks) const {
  drawKeyLabelsAndMarks(g, s, hooks.noteButtons);
  drawAnimalPictures(g, s);
  if (hooks.centreButton) hooks.centreButton();
  drawSemitoneMarks(g);
  if (hooks.songControls) hooks.songControls();
}

void InstrumentView::drawModeIndicators(Graphics& g, const InstrumentViewState& s) const {
  const float w = static_cast<float>(g.width()), h = static_cast<float>(g.height());
  const struct {
    bool on;
    const char* text;
  } lines[] = {
      {s.modes.slaveMode, "Slave Mode"},
      {s.modes.metronomeToMidi, "metronome2midi"},
      {s.modes.forceMouse, "Force Mouse (alt + m)"},
      {s.modes.clickWithMouse, "Buttons Dwell Locked (alt + k)"},
      {s.modes.buttonsLocked, "Buttons Locked (alt + l)"},
      {s.modes.permanentAlt, "Permanent Alt ('a' for 5 seconds)"},
  };
  g.setColor(kWhite);
  // Enabled modes stack upward from 98% of the height in steps of 2%, with the first enabled entry
  // at the bottom.
  float y = 0.98f * h;
  for (const auto& l : lines) {
    if (!l.on) continue;
    g.text(FontSize::Small, l.text, 0.7f * w, y);
    y -= 0.02f * h;
  }
}

void InstrumentView::drawGazeCircle(Graphics& g, const InstrumentViewState& s) const {
  const float h = static_cast<float>(g.height());
  g.setLineWidth(0.002f * h);
  if (!(s.showGazeCircle || s.modes.forceMouse)) return;
  g.setColor(Color(255, 255, 255, 180));
  g.setFill(false);
  g.circle(s.gaze.x, s.gaze.y, 0.1f * h);
  g.setFill(true);
}

std::string InstrumentView::diagnosticText(const InstrumentViewState& s) const {
  const DiagnosticValues& d = s.diagnostics;
  // Values are truncated towards zero, and fractions are shown as whole percent through × 100.
  auto i = [](double v) { return std::to_string(static_cast<long long>(v)); };
  char lead[64];
  if (d.guideLead > 0) {
    // The overlay reads "1/" followed by the reciprocal of the lead. A lead of 0.25 quarters shows
    // "1/4.000000", and a lead of zero or less shows "1/inf".
    std::snprintf(lead, sizeof lead, "%f", 1.0 / d.guideLead);
  } else {
    std::snprintf(lead, sizeof lead, "inf");
  }
  char pos[32];
  std::snprintf(pos, sizeof pos, "%.1f", d.songPosition);
  // PathLength prints the GuideStyle number: 0, 1 or 3.
  return "Aftertouch: " + i(selector_.currentVelocity.load()) + "\nvibrato: " + i(selector_.vibrato.load()) +
         "\nColoredCrono: " + (d.colouredChrono ? "ON" : "OFF") + "\nPathLength: " + i(static_cast<int>(d.guideStyle)) +
         "\nLoop FR: " + i(d.frameRate) + "\nGaze FR: " + i(d.gazeFrameRate) +
         "\nMinVol(3,4): " + i(selector_.minVelocity()) + "\nMaxVol(5,6): " + i(selector_.maxVelocity()) +
         "\nFixation Samples: " + i(d.fixationSamples) + "\nDispersionFactor: " + i(100 * d.dispersionFactor) +
         "\noffSetInQuarters: 1/" + lead + "\nlimiter: " + i(100 * d.limiter) +
         "\nMaster Volume: " + i(100 * d.masterVolume) + "\nexerciseQuartersTime: " + pos +
         "\nLittle help circle time: " + i(100 * d.helpCircleTime) +
         "\nAudio buffersize/sampleRate: " + i(d.bufferSize) + "/" + i(d.sampleRate) +
         "\nmp3 drift: " + i(d.mp3DriftMs) + " ms";
}

void InstrumentView::drawDiagnostics(Graphics& g, const InstrumentViewState& s) const {
  if (!s.debug) return;
  drawTextBox(g, FontSize::Small, diagnosticText(s), 0.9f * g.width(), 0.5f * g.height());
}

void InstrumentView::drawOverlays(Graphics& g, const InstrumentViewState& s) const {
  drawModeIndicators(g, s);
  drawGazeCircle(g, s);
  drawDiagnostics(g, s);
}

void InstrumentView::drawInactiveMessage(Graphics& g, const InstrumentViewState& s) const {
  if (s.windowActive) return;
  const LayoutGeometry& geo = layout_.geometry();
  // The message is centred at half the width and half the height, each scaled by the layout's
  // outerRel.
  drawTextBox(g, FontSize::Large, "  Sorvane window not active.\nClick here to continue playing.",
              0.5f * geo.width * geo.outerRel, 0.5f * geo.height * geo.outerRel);
}

}  // namespace sorvane
