/*
 * Builds an exercise from a parsed MIDI file. Each track is walked once into note-on and note-off
 * events with quarter-note times, plus its name, lyrics and tempo changes. Tracks named eye, Eye
 * or EYE, or the first track when none is so named, become the melody; every other track becomes
 * an accompaniment with a matched or default instrument. buildLayout derives a key layout from the
 * melody's range and tonality, and convertMelody maps each note onto chord trigger keys or a
 * layout, filling the context's exercise and settings.
 */
#include "songs/midi_song.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "songs/midi_file.h"

namespace sorvane {

namespace {

// Gaps of at most 1/64 of a quarter note are merged into the previous entry.
constexpr float kMergeGap = 1.0f / 64.0f;
constexpr int kDefaultScale[7] = {0, 2, 4, 5, 7, 9, 11};

ExerciseNote makeNote(int key, float start, float duration, const std::string& lyric = {}) {
  ExerciseNote n;
  n.keyIndex = key;
  n.start = start;
  n.duration = duration;
  n.lyric = lyric;
  return n;
}

bool hasTriggerNote(const std::vector<ChordDef>& chords, int note) {
  for (const ChordDef& c : chords)
    if (c.triggerNote == note) return true;
  return false;
}

}  // namespace

std::string midiTrackName(const MidiTrack& track) {
  std::string name;
  for (const TrackEvent& te : track.events) {
    if (!te.event || te.event->kind() != EventKind::Meta) continue;
    const auto& meta = static_cast<const MetaEvent&>(*te.event);
    if (meta.type == 3) name.append(meta.data.begin(), meta.data.end());
  }
  if (!name.empty() && name.back() == '\0') name.pop_back();
  return name;
}

bool isMelodyTrackName(const std::string& name) {
  return name == "eye" || name == "Eye" || name == "EYE";
}

int tonalityPitchClass(const std::string& t) {
  static const struct { const char* name; int pc; } kTable[] = {
      {"C", 0},  {"C#", 1}, {"Db", 1},  {"D", 2},  {"D#", 3}, {"Eb", 3},  {"E", 4},
      {"F", 5},  {"F#", 6}, {"Gb", 6},  {"G", 7},  {"G#", 8}, {"Ab", 8},  {"A", 9},
      {"A#", 10}, {"Bb", 10}, {"B", 11}};
  for (const auto& e : kTable)
    if (t == e.name) return e.pc;
  return 0;
}

// Natural keys are searched past the chord slots, and the last match wins with index p + 1;
// failing that, the semitone above any offset gives -(p + 1). Example: root 60, offsets {0, 2, 4},
// no chords: 62 gives 2, 61 gives -1, 66 none.
bool noteToKeyIndex(int note, const KeyLayout& layout, size_t chordCount, int& keyIndex) {
  const std::vector<int>& o = layout.offsets;
  bool found = false;
  for (size_t p = chordCount; p < o.size(); ++p) {
    if (layout.root + o[p] == note) {
      keyIndex = static_cast<int>(p) + 1;
      found = true;
    }
  }
  if (found) return true;
  for (size_t p = 0; p < o.size(); ++p) {
    if (layout.root + o[p] + 1 == note) {
      keyIndex = -(static_cast<int>(p) + 1);
      found = true;
    }
  }
  return found;
}

bool MidiSong::load(const std::string& path, int rangeLow, int rangeHigh, MidiSongContext& ctx) {
  MidiFile file;
  bool ok = file.load(path);
  if (ctx.log && ok) {
    *ctx.log << "File read\nFile contents:\n\tHeader:\n\t\tFile format: "
             << int(file.header().format) << "\n\t\tNumber of tracks: " << file.header().numTracks
             << "\n\t\tTime division: " << file.header().timeDivision << "\n";
  }
  if (!ok) {
    // Keep the song empty but consistent.
    followTempoMap = true;
    nextTempoChange = 0;
    lowestNote = 127;
    highestNote = 0;
    length = 0;
    tracks.clear();
    messages_ = file.messages();
    return false;
  }
  build(file, rangeLow, rangeHigh, ctx);
  messages_.insert(messages_.begin(), file.messages().begin(), file.messages().end());
  return true;
}

void MidiSong::build(const MidiFile& file, int rangeLow, int rangeHigh, MidiSongContext& ctx) {
  messages_.clear();
  path_.clear();
  followTempoMap = true;
  nextTempoChange = 0;
  lowestNote = 127;
  highestNote = 0;
  length = 0;
  tracks.clear();
  // Stays 6 unless a track matched to a drum set lowers it to 2.
  ctx.metronomeVolume = 6;

  bool namedMelody = false;
  for (const MidiTrack& t : file.tracks()) namedMelody = namedMelody || isMelodyTrackName(midiTrackName(t));

  bool melodyDone = false;
  for (size_t i = 0; i < file.tracks().size(); ++i) {
    RawTrack raw = walkTrack(file, i, ctx);
    // Every track so named is melody; with none named, only the first track is.
    bool melody = isMelodyTrackName(raw.name) || (!namedMelody && !melodyDone);
    if (!melody) {
      addAccompaniment(std::move(raw), ctx);
      continue;
    }
    std::string tonality = ctx.settings.tonality;
    if (tonality.empty() && ctx.exercise.layouts.empty()) {
      // The melody needs a layout to land on: use the exercise's default key.
      messages_.push_back("no tonality and no key layout: the melody is laid out in C");
      tonality = "C";
    }
    // convertMelody maps through the first layout in the list, which is not the one built here
    // when a layout already existed.
    if (!tonality.empty()) buildLayout(raw.notes, rangeLow, rangeHigh, tonality, ctx);
    convertMelody(raw.notes, ctx);
    melodyDone = true;
  }
}

MidiSong::RawTrack MidiSong::walkTrack(const MidiFile& file, size_t index, MidiSongContext& ctx) {
  RawTrack raw;
  const float division = file.header().timeDivision;
  uint64_t ticks = 0;
  std::string pendingLyric;  // a lyric met before the track's first note
  for (const TrackEvent& te : file.tracks()[index].events) {
    ticks += te.delta;
    // Times are in quarter notes, ticks over division, with ticks summed in 64 bits; parseHeader
    // keeps division from being 0.
    float time = static_cast<float>(static_cast<double>(ticks) / division);
    if (!te.event) continue;
    if (te.event->kind() == EventKind::Midi) {
      const auto& ev = static_cast<const MidiEvent&>(*te.event);
      if (ev.type() != 0x90 && ev.type() != 0x80) continue;
      SongNoteEvent n;
      n.on = ev.type() == 0x90 && ev.velocity() > 0;
      n.time = time;
      n.note = ev.note();
      // A lyric met before the first note goes to that note, and swap also empties the pending
      // text.
      n.lyric.swap(pendingLyric);
      raw.notes.push_back(std::move(n));
      length = std::max(length, time);
    } else if (te.event->kind() == EventKind::Meta) {
      const auto& meta = static_cast<const MetaEvent&>(*te.event);
      if (meta.type == 3) {
        raw.name.append(meta.data.begin(), meta.data.end());
      } else if (meta.type == 5) {
        // Later lyrics are appended to the most recent note event, on or off.
        std::string& target = raw.notes.empty() ? pendingLyric : raw.notes.back().lyric;
        target.append(meta.data.begin(), meta.data.end());
      } else if (meta.type == 0x51) {
        uint32_t value = 0;
        for (uint8_t b : meta.data) value = value << 8 | b;
        if (value == 0) {
          messages_.push_back("track " + std::to_string(index) + ": tempo value 0 ignored");
          continue;
        }
        // The value is microseconds per quarter: 500000 gives 120 bpm.
        float bpm = static_cast<float>(60000000.0 / value);
        float current = ctx.settings.tempoFloat;
        // A different tempo within the first 0.1 quarter, while the current tempo is more than 0.1
        // from adaptMidiTempo, stops the tempo map for all later events and tracks; entries
        // already stored remain.
        if (time < 0.1f && std::fabs(bpm - current) > 0.1f &&
            std::fabs(current - ctx.settings.adaptMidiTempo) > 0.1f)
          followTempoMap = false;
        if (followTempoMap) tempoMap.push_back({time, bpm});
      }
    }
  }
  if (!raw.name.empty() && raw.name.back() == '\0') raw.name.pop_back();
  return raw;
}

void MidiSong::addAccompaniment(RawTrack&& raw, MidiSongContext& ctx) {
  const auto& names = ctx.instrumentNames;
  if (!names.empty() && raw.name.size() >= 4 &&
      (raw.name.find("Drum") != std::string::npos || raw.name.find("drum") != std::string::npos))
    raw.name = "Drumset";
  int j = -1;
  for (size_t k = 0; k < names.size() && j < 0; ++k) {
    std::string name = names[k];
    std::replace(name.begin(), name.end(), ';', ' ');
    // Compares at least 3 characters, otherwise the shorter name's length, after ';' became
    // spaces: 'Piano' matches 'Piano;Grand' on 5 characters. The first match wins.
    size_t n = std::max<size_t>(3, std::min(raw.name.size(), name.size()));
    if (std::strncmp(raw.name.c_str(), name.c_str(), n) == 0) {
      j = static_cast<int>(k);
      if (raw.name == "Drumset") ctx.metronomeVolume = 2;
    }
  }
  if (j < 0) j = kDefaultAccompanimentInstrument;
  AccompanimentTrack track;
  track.instrument = j;
  track.events = std::move(raw.notes);
  track.name = std::move(raw.name);
  tracks.push_back(std::move(track));
  accompanimentPresent = true;
  if (j < kMaxInstruments) ctx.exercise.instrumentNeeded[j] = true;
}

void MidiSong::buildLayout(const std::vector<SongNoteEvent>& notes, int rangeLow, int rangeHigh,
                           const std::string& tonality, MidiSongContext& ctx) {
  const auto& chords = ctx.settings.chords;
  for (const SongNoteEvent& n : notes) {
    if (!n.on || hasTriggerNote(chords, n.note)) continue;
    lowestNote = std::min(lowestNote, n.note);
    highestNote = std::max(highestNote, n.note);
  }
  // The given range replaces the found one whenever it is wider on either side, even if narrower
  // on the other: notes 60 to 72 with range 55 to 70 give 55 to 70.
  if (rangeLow != -1 && rangeHigh != -1 && (rangeLow < lowestNote || highestNote < rangeHigh)) {
    lowestNote = rangeLow;
    highestNote = rangeHigh;
  }
  KeyLayout layout;
  layout.semitonesAllowed = true;
  // Chord keys take the first offset slots as -1 placeholders, which is why noteToKeyIndex skips
  // chordCount slots.
  if (ctx.settings.chordsPresent) layout.offsets.assign(chords.size(), -1);
  int degrees[7];
  std::copy(std::begin(kDefaultScale), std::end(kDefaultScale), degrees);
  int root = 0;
  if (tonality.size() <= 2) {
    // The root goes at or below the lowest note, within an octave: D with lowest 57 gives 50, and
    // with lowest 49 gives 38.
    root = tonalityPitchClass(tonality) + (lowestNote / 12) * 12;
    if (root > lowestNote) root -= 12;
    static const char* kSharpKeys[] = {"C", "G", "D", "A", "E", "B"};
    // Names with '#' and C, G, D, A, E or B get sharps; all others, F and the flat names, get
    // flats.
    bool sharps = tonality.size() > 1 && tonality[1] == '#';
    for (const char* k : kSharpKeys) sharps = sharps || tonality == k;
    ctx.settings.accidentals = sharps ? Accidentals::Sharps : Accidentals::Flats;
    // A lowest note off the major scale is added as one more key, its offset between 0 and 11:
    // root 50 with lowest 51 adds 1.
    int own = lowestNote - root;
    if (std::find(std::begin(kDefaultScale), std::end(kDefaultScale), own) == std::end(kDefaultScale))
      layout.offsets.push_back(own);
  } else {
    int r = 0;
    int d[7] = {0, 2, 4, 5, 7, 9, 11};
    if (std::sscanf(tonality.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d", &r, &d[0], &d[1], &d[2], &d[3],
                    &d[4], &d[5], &d[6]) != 8)
      messages_.push_back("tonality \"" + tonality + "\" is not a root and seven degrees");
    // Out-of-range numbers are clamped so the octave walk below stays short.
    root = std::clamp(r, -128, 255);
    for (int k = 0; k < 7; ++k) degrees[k] = std::clamp(d[k], -127, 127);
    // Moves the root down whole octaves to at or below the lowest note: 70 with lowest 50 gives
    // 46.
    if (root > lowestNote) root = root - ((root - lowestNote - 1) / 12) * 12 - 12;
  }
  auto& diatonic = ctx.settings.diatonicNotes;
  // Walks up to 30 octaves of degrees, step 0 always the root. Diatonic notes go on past the
  // highest note until seven are held, while layout offsets stay within range. Example: root 48,
  // notes 60 to 64, major scale: offsets 12, 14, 16, diatonic 12 to 23.
  for (int step = 0; step < 7 * 30; ++step) {
    int c = step == 0 ? 0 : (step / 7) * 12 + degrees[step % 7];
    if (root + c > highestNote && diatonic.size() >= 7) break;
    if (root + c >= lowestNote) {
      diatonic.push_back(c);
      if (root + c <= highestNote) layout.offsets.push_back(c);
    }
  }
  layout.root = root;
  ctx.exercise.layouts.push_back(std::move(layout));
}

void MidiSong::convertMelody(const std::vector<SongNoteEvent>& notes, MidiSongContext& ctx) {
  auto& melody = ctx.exercise.melody;
  const auto& chords = ctx.settings.chords;
  const KeyLayout* layout = ctx.exercise.layouts.empty() ? nullptr : &ctx.exercise.layouts.front();
  size_t chordCount = ctx.settings.chordsPresent ? chords.size() : 0;
  float t = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    const SongNoteEvent& ev = notes[i];
    // t is the gap to the next event; the last event reuses the gap before it.
    if (i + 1 < notes.size()) t = notes[i + 1].time - ev.time;
    if (ev.on) {
      // A first note later than 0.25 quarter gets a centre-key entry from 0 before it, filling the
      // lead-in.
      if (melody.empty() && ev.time > 0.25f) melody.push_back(makeNote(kCentreKey, 0, ev.time));
      int key = 0;
      bool found = false;
      for (size_t k = 0; k < chords.size(); ++k) {
        if (chords[k].triggerNote == ev.note) {
          key = static_cast<int>(k) + 1;
          found = true;
        }
      }
      if (!found && !(layout && noteToKeyIndex(ev.note, *layout, chordCount, key))) continue;
      // The same key twice in a row becomes the centre key. That entry is merged into the previous
      // one when dontRepeatSame is set, as is any note whose gap is at most kMergeGap.
      if (!melody.empty() && key == melody.back().keyIndex) key = kCentreKey;
      if (!melody.empty() && ((key == kCentreKey && ctx.settings.dontRepeatSame) || t <= kMergeGap)) {
        melody.back().duration += t;
      } else {
        melody.push_back(makeNote(key, ev.time, t, ev.lyric));
      }
    } else if (i + 1 < notes.size()) {
      // After a note-off, a gap of at least minimumRest becomes a rest, and a shorter one
      // lengthens the previous entry; shortestNote is updated only on this path.
      if (t >= ctx.settings.minimumRest) {
        melody.push_back(makeNote(kRestKey, ev.time, t));
      } else if (!melody.empty()) {
        melody.back().duration += t;
      }
      if (!melody.empty() && melody.back().duration < ctx.exercise.shortestNote)
        ctx.exercise.shortestNote = melody.back().duration;
    }
  }
  melodyFromMidi = true;
}

}  // namespace sorvane
