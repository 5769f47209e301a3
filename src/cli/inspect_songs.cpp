// `sorvane inspect` for MIDI files and exercises: what the reader makes of
// them (header, every note event per track, the tempo map, the melody as key
// indexes) and the messages it recorded.

#include <fstream>
#include <set>
#include <sstream>

#include "cli/import_midi.h"
#include "cli/inspect.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/json_writer.h"
#include "settings/xml_settings.h"
#include "songs/exercise_loader.h"
#include "songs/midi_file.h"
#include "songs/midi_song.h"
#include "sound/instrument_catalog.h"

namespace sorvane {

namespace {

// Loads the shipped catalog from the resource folder next to the executable, and the empty
// callback drops its messages. If the load fails, the list is empty and instrument names are
// simply left out of the output.
std::vector<std::string> defaultInstrumentNames() {
  InstrumentCatalog catalog;
  std::vector<std::string> names;
  if (!catalog.load(computeFolders(executableDir()).resource, [](const std::string&) {})) return names;
  for (const InstrumentEntry& e : catalog.entries()) names.push_back(e.name);
  return names;
}

// The rest of the program as seen by an exercise load from the command line:
// nothing is played, the loads are only recorded.
using InspectEnvironment = RecordingExerciseEnvironment;

void writeMessages(JsonWriter& w, const std::vector<std::string>& messages) {
  w.key("messages");
  w.beginArray();
  for (const std::string& m : messages) w.value(m);
  w.endArray();
}

// full adds tag, and adds phraseMark and unscored only when they are set. The MIDI inspector
// passes false, so only key, timing and lyric appear there.
void writeMelody(JsonWriter& w, const std::vector<ExerciseNote>& melody, bool full) {
  w.key("melody");
  w.beginArray();
  for (const ExerciseNote& n : melody) {
    w.beginObject();
    w.field("key", n.keyIndex);
    w.field("start", static_cast<double>(n.start));
    w.field("duration", static_cast<double>(n.duration));
    if (!n.lyric.empty()) w.field("lyric", n.lyric);
    if (full) {
      w.field("tag", n.tag);
      if (n.phraseMark) w.field("phraseMark", n.phraseMark);
      if (n.unscored) w.field("unscored", true);
    }
    w.endObject();
  }
  w.endArray();
}

void writeLayouts(JsonWriter& w, const std::vector<KeyLayout>& layouts) {
  w.key("layouts");
  w.beginArray();
  for (const KeyLayout& l : layouts) {
    w.beginObject();
    w.field("root", l.root);
    w.field("start", static_cast<double>(l.start));
    w.key("offsets");
    w.beginArray();
    for (int o : l.offsets) w.value(o);
    w.endArray();
    w.endObject();
  }
  w.endArray();
}

// The instrument name is added only when the index is below the number of catalog names.
void writeAccompaniment(JsonWriter& w, const MidiSong& song, const std::vector<std::string>& names) {
  w.key("accompaniment");
  w.beginArray();
  for (const AccompanimentTrack& t : song.tracks) {
    w.beginObject();
    w.field("name", t.name);
    w.field("instrument", t.instrument);
    if (t.instrument < static_cast<int>(names.size())) w.field("instrumentName", names[t.instrument]);
    w.field("noteEvents", static_cast<int>(t.events.size()));
    w.endObject();
  }
  w.endArray();
}

// Every note-on and note-off of a track; a note-on of velocity 0 is an off.
void writeTrackNotes(JsonWriter& w, const MidiFile& file, const MidiTrack& track) {
  w.key("noteEvents");
  w.beginArray();
  // Ticks are summed over every event, including the ones skipped below, so positions stay
  // correct. The time is in quarters: 960 ticks at a division of 480 gives 2.0.
  uint64_t ticks = 0;
  for (const TrackEvent& te : track.events) {
    ticks += te.delta;
    if (!te.event || te.event->kind() != EventKind::Midi) continue;
    const auto& ev = static_cast<const MidiEvent&>(*te.event);
    // Only the note-off (0x80) and note-on (0x90) status types are kept.
    if (ev.type() != 0x80 && ev.type() != 0x90) continue;
    w.beginObject();
    w.field("on", ev.type() == 0x90 && ev.velocity() > 0);
    w.field("note", ev.note());
    w.field("time", static_cast<double>(ticks) / file.header().timeDivision);
    w.endObject();
  }
  w.endArray();
}

// Reads tempo changes straight from each track's meta events, in track order, without merging or
// sorting them and without using the song's own tempo map. The data bytes are joined big-endian
// into microseconds per quarter, so 500000 gives 60000000 / 500000 = 120 bpm. A zero value is
// skipped, which keeps the division defined.
void writeFileTempoMap(JsonWriter& w, const MidiFile& file) {
  w.key("tempoMap");
  w.beginArray();
  for (const MidiTrack& track : file.tracks()) {
    uint64_t ticks = 0;
    for (const TrackEvent& te : track.events) {
      ticks += te.delta;
      if (!te.event || te.event->kind() != EventKind::Meta) continue;
      const auto& meta = static_cast<const MetaEvent&>(*te.event);
      uint32_t value = 0;
      for (uint8_t b : meta.data) value = value << 8 | b;
      if (meta.type != 0x51 || value == 0) continue;
      w.beginObject();
      w.field("position", static_cast<double>(ticks) / file.header().timeDivision);
      w.field("bpm", 60000000.0 / value);
      w.endObject();
    }
  }
  w.endArray();
}

// notes[i] comes from trackNoteCounts, which the loop assumes has one entry per read track.
void printMidiText(std::ostream& out, const MidiFile& file, const MidiSong& song, const Exercise& ex) {
  out << "format " << int(file.header().format) << ", " << file.header().numTracks
      << " tracks declared, " << file.tracks().size() << " read, division " << file.header().timeDivision
      << "\n";
  const std::vector<int> notes = trackNoteCounts(file);
  for (size_t i = 0; i < file.tracks().size(); ++i)
    out << "track " << i << " \"" << midiTrackName(file.tracks()[i]) << "\": "
        << file.tracks()[i].events.size() << " events, " << notes[i] << " notes\n";
  // Shown only when no track carries the melody name and at least one track exists, so notes[0] is
  // in range.
  if (namedMelodyTrack(file) < 0 && !file.tracks().empty()) {
    out << "no track is named \"eye\", so track 0 is the melody (" << notes[0]
        << " notes); to make a song with another track as the melody:\n  sorvane import-midi FILE --melody-track N\n";
  }
  out << "tempo map:";
  for (const TempoChange& t : song.tempoMap) out << " " << t.position << "q=" << t.bpm;
  out << "\nmelody (" << ex.melody.size() << " entries, laid out in C):";
  for (const ExerciseNote& n : ex.melody) out << " " << n.keyIndex << "@" << n.start << "+" << n.duration;
  out << "\n";
  for (const AccompanimentTrack& t : song.tracks)
    out << "accompaniment \"" << t.name << "\" on instrument " << t.instrument << ", " << t.events.size()
        << " note events\n";
}

}  // namespace

// Only ".xml" files are loaded, and the whole document is read to check for a "song" element.
bool isXmlExercise(const std::string& path) {
  if (lowerExtension(path) != "xml") return false;
  XmlSettings xml;
  return xml.load(path) && xml.tagExists("song");
}

// The song is built only when the file loaded. Without a build, the song stays empty and only the
// file's messages remain.
int inspectMidiFile(const InspectOptions& opt, std::ostream& out, std::ostream& err) {
  MidiFile file;
  bool ok = file.load(opt.path);
  std::vector<std::string> names = defaultInstrumentNames();
  ExerciseSettings settings;
  settings.tonality = "C";
  settings.minimumRest = 0.9f;
  Exercise exercise;
  int metronomeVolume = 6;
  MidiSongContext ctx{settings, exercise, names, metronomeVolume};
  MidiSong song;
  if (ok) {
    // As if the exercise adapted to the file's tempo: the whole tempo map is followed.
    settings.tempoFloat = 120.0f;
    settings.adaptMidiTempo = 120.0f;
    song.build(file, -1, -1, ctx);
  }
  // The file's messages come first, then the song builder's. The text form sends them to err,
  // while JSON puts them inside the object.
  std::vector<std::string> messages = file.messages();
  messages.insert(messages.end(), song.messages().begin(), song.messages().end());
  if (!opt.json) {
    if (ok) printMidiText(out, file, song, exercise);
    for (const std::string& m : messages) err << m << "\n";
    return messages.empty() ? 0 : 1;
  }
  JsonWriter w(out);
  w.beginObject();
  w.field("file", opt.path);
  w.field("ok", ok);
  if (ok) {
    w.field("format", int(file.header().format));
    w.field("numTracks", int(file.header().numTracks));
    w.field("division", int(file.header().timeDivision));
    w.key("tracks");
    w.beginArray();
    for (const MidiTrack& t : file.tracks()) {
      w.beginObject();
      w.field("name", midiTrackName(t));
      w.field("events", static_cast<int>(t.events.size()));
      writeTrackNotes(w, file, t);
      w.endObject();
    }
    w.endArray();
    writeFileTempoMap(w, file);
    w.field("melodyTrackNamed", namedMelodyTrack(file) >= 0);
    w.field("tonality", settings.tonality);
    writeLayouts(w, exercise.layouts);
    writeMelody(w, exercise.melody, false);
    w.field("lowestNote", song.lowestNote);
    w.field("highestNote", song.highestNote);
    w.field("length", static_cast<double>(song.length));
    writeAccompaniment(w, song, names);
  }
  writeMessages(w, messages);
  w.endObject();
  // JsonWriter leaves no trailing newline, so one is added after the object.
  out << "\n";
  return messages.empty() ? 0 : 1;
}

namespace {

// Writes every value the loader produced, which the text form only summarizes.
void writeExerciseJson(JsonWriter& w, const Exercise& ex, const ExerciseSettings& s, const MidiSong& song,
                       const ExerciseParameters& par, const InspectEnvironment& env) {
  w.field("title", ex.title);
  w.field("composer", ex.composer);
  w.field("level", ex.level);
  w.field("countDown", ex.countDown);
  w.field("tempo", s.tempo);
  w.field("tempoFloat", static_cast<double>(s.tempoFloat));
  w.field("referenceTempo", static_cast<double>(s.referenceTempo));
  w.field("playingTempoBase", static_cast<double>(s.playingTempoBase));
  w.field("adaptMidiTempo", static_cast<double>(s.adaptMidiTempo));
  w.field("minimumRest", static_cast<double>(s.minimumRest));
  w.field("dontRepeatSame", s.dontRepeatSame);
  w.field("activeAllNotes", s.activeAllNotes);
  w.field("tonality", s.tonality);
  w.field("accidentals", s.accidentals == Accidentals::Sharps  ? "sharps"
                         : s.accidentals == Accidentals::Flats ? "flats"
                                                               : "unknown");
  w.field("transpose", par.transpose);
  w.field("numberOfKeys", par.numberOfKeys);
  w.field("audio", env.audio);
  w.field("audioOffsetMs", s.audioOffsetMs);
  w.key("chords");
  w.beginArray();
  for (const ChordDef& c : s.chords) {
    w.beginObject();
    w.field("name", c.name);
    w.field("triggerNote", c.triggerNote);
    w.key("notes");
    w.beginArray();
    for (int n : c.notes) w.value(n);
    w.endArray();
    w.endObject();
  }
  w.endArray();
  writeLayouts(w, ex.layouts);
  writeMelody(w, ex.melody, true);
  w.key("lyrics");
  w.beginArray();
  for (const LyricLine& l : ex.lyrics) {
    w.beginObject();
    w.field("start", static_cast<double>(l.start));
    w.field("end", static_cast<double>(l.end));
    w.field("text", l.text);
    w.endObject();
  }
  w.endArray();
  w.field("metronomeLength", static_cast<double>(ex.metronomeLength));
  w.key("metronome");
  w.beginArray();
  for (const MetronomeNote& m : ex.metronome) {
    w.beginObject();
    w.field("instrument", m.instrument);
    w.field("note", m.note);
    w.field("velocity", m.velocity);
    w.field("start", static_cast<double>(m.start));
    w.field("end", static_cast<double>(m.end));
    w.endObject();
  }
  w.endArray();
  w.key("instrumentsNeeded");
  w.beginArray();
  for (int i = 0; i < kMaxInstruments; ++i)
    if (ex.instrumentNeeded[i]) w.value(i);
  w.endArray();
  writeAccompaniment(w, song, env.names);
  w.field("followTempoMap", song.followTempoMap);
  w.key("tempoMap");
  w.beginArray();
  for (const TempoChange& t : song.tempoMap) {
    w.beginObject();
    w.field("position", static_cast<double>(t.position));
    w.field("bpm", static_cast<double>(t.bpm));
    w.endObject();
  }
  w.endArray();
  w.field("shortestNote", static_cast<double>(ex.shortestNote));
  w.field("songLength", static_cast<double>(ex.songLength));
  w.field("memorySpan", s.memorySpan);
  w.field("beatTimes", static_cast<int>(s.beatTimes.size()));
}

// The channel is index + 1, capped at 16: 0 gives "channel 1" and 20 gives "channel 16". An index
// outside the names list is shown as "instrument N".
std::string instrumentLabel(int index, const std::vector<std::string>& names) {
  std::string name = index >= 0 && index < static_cast<int>(names.size()) ? names[index] : "instrument " + std::to_string(index);
  return name + " (channel " + std::to_string(index > 15 ? 16 : index + 1) + ")";
}

// What should sound when the song plays: the melody (which the guide plays),
// each MIDI accompaniment track with its instrument, the recording, the
// metronome. With a recording the MIDI tracks stay silent.
void printLayers(std::ostream& out, const Exercise& ex, const MidiSong& song, const ExerciseParameters& par,
                 const InspectEnvironment& env) {
  out << "layers:\n  melody: " << ex.melody.size() << " entries (the guide plays them)\n";
  for (const AccompanimentTrack& t : song.tracks) {
    int notes = 0;
    // Only on-events are counted, so a track of paired on and off events shows half its event
    // count.
    for (const SongNoteEvent& e : t.events) notes += e.on ? 1 : 0;
    out << "  accompaniment: track \"" << t.name << "\" on " << instrumentLabel(t.instrument, env.names) << ", "
        << notes << " notes" << (env.audio.empty() ? "" : " (silent: the recording plays instead)") << "\n";
  }
  if (!env.audio.empty()) out << "  recording: " << env.audio << "\n";
  if (!ex.metronome.empty()) {
    std::set<int> instruments;
    for (const MetronomeNote& m : ex.metronome) instruments.insert(m.instrument);
    // Each metronome instrument is listed once, in ascending order, because of the set.
    out << "  metronome: " << ex.metronome.size() << " notes in a " << ex.metronomeLength << "-quarter loop on";
    for (int i : instruments) out << " " << instrumentLabel(i, env.names);
    out << ", level " << par.metronomeVolume << "\n";
  }
}

void writeLayers(JsonWriter& w, const Exercise& ex, const MidiSong& song, const ExerciseParameters& par,
                 const InspectEnvironment& env) {
  w.key("layers");
  w.beginObject();
  w.field("melody", static_cast<int>(ex.melody.size()));
  w.key("accompaniment");
  w.beginArray();
  for (const AccompanimentTrack& t : song.tracks) {
    int notes = 0;
    for (const SongNoteEvent& e : t.events) notes += e.on ? 1 : 0;
    w.beginObject();
    w.field("track", t.name);
    w.field("instrument", t.instrument);
    if (t.instrument < static_cast<int>(env.names.size())) w.field("instrumentName", env.names[t.instrument]);
    // Same channel rule as instrumentLabel.
    w.field("channel", t.instrument > 15 ? 16 : t.instrument + 1);
    w.field("notes", notes);
    // False whenever a recording is set, because the recording plays instead of the MIDI tracks.
    w.field("sounds", env.audio.empty());
    w.endObject();
  }
  w.endArray();
  w.field("recording", env.audio);
  w.key("metronome");
  w.beginObject();
  w.field("notes", static_cast<int>(ex.metronome.size()));
  w.field("loopQuarters", static_cast<double>(ex.metronomeLength));
  w.field("level", par.metronomeVolume);
  w.endObject();
  w.endObject();
}

}  // namespace

// The loader fills ex, settings, song and params. env records the audio file and instrument loads
// instead of playing them. The status is 0 only when the load succeeded and the loader left no
// messages.
int inspectExerciseFile(const InspectOptions& opt, std::ostream& out, std::ostream& err) {
  Exercise ex;
  ExerciseSettings settings;
  MidiSong song;
  ExerciseParameters params;
  InspectEnvironment env;
  env.names = defaultInstrumentNames();
  SteadyClock clock;
  ExerciseLoader loader(ex, settings, song, params, env, clock);
  ExerciseLoader::Result result = loader.load(opt.path);
  bool ok = result == ExerciseLoader::Result::Loaded;
  if (!opt.json) {
    if (ok) {
      // The key count is the number of offsets in the first layout, or 0 when there is no layout.
      out << "\"" << ex.title << "\" by " << ex.composer << ", level " << ex.level << ", tempo "
          << settings.tempoFloat << ", " << ex.melody.size() << " melody entries on "
          << (ex.layouts.empty() ? 0 : ex.layouts[0].offsets.size()) << " keys, "
          << song.tracks.size() << " accompaniment tracks, " << ex.lyrics.size() << " lyric lines, "
          << ex.metronome.size() << " metronome notes, song length " << ex.songLength << " quarters\n";
      if (!env.audio.empty()) out << "audio: " << env.audio << "\n";
      printLayers(out, ex, song, params, env);
    }
    for (const std::string& m : loader.messages()) err << m << "\n";
    return ok && loader.messages().empty() ? 0 : 1;
  }
  JsonWriter w(out);
  w.beginObject();
  w.field("file", opt.path);
  w.field("loaded", ok);
  if (ok) {
    writeExerciseJson(w, ex, settings, song, params, env);
    writeLayers(w, ex, song, params, env);
  }
  writeMessages(w, loader.messages());
  w.endObject();
  out << "\n";
  return ok && loader.messages().empty() ? 0 : 1;
}

}  // namespace sorvane
