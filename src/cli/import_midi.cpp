/*
 * Turns an outside MIDI file into a song of the user's catalog. runImportMidi parses the
 * arguments, loads the file with MidiFile and picks the melody track: --melody-track, else the
 * track namedMelodyTrack finds, else the only track with notes. encodeMidiFile writes the loaded
 * tracks back as Standard MIDI File bytes, and encodeTrack swaps their name events so that only
 * the chosen track is called "eye". Beside the .mid goes a small XML exercise file whose tempo and
 * tonality come from the file's first tempo and key signature events; both are written with
 * writeFileAtomically into catalog/ under the user data folder.
 */
#include "cli/import_midi.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/arg_numbers.h"
#include "platform/file_write.h"
#include "platform/folders.h"
#include "songs/midi_file.h"
#include "songs/midi_song.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

void put32(std::string& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}
void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xFF));
}
// MIDI variable-length number: seven bits per byte, most significant group first, with the high
// bit set on every byte but the last. The groups are gathered lowest first and written in reverse,
// so 200 gives 0x48, then 0x81, written as 81 48. A 32-bit value needs at most five bytes.
void putVarLen(std::string& out, uint32_t v) {
  char bytes[5];
  int n = 0;
  bytes[n++] = static_cast<char>(v & 0x7F);
  while ((v >>= 7) != 0) bytes[n++] = static_cast<char>(0x80 | (v & 0x7F));
  while (n > 0) out.push_back(bytes[--n]);
}

// Data bytes after a channel or system status byte.
int dataBytes(uint8_t status) {
  // Program change (0xC_) and channel pressure (0xD_) carry one data byte, and other channel
  // messages carry two. Among system messages, 0xF2 carries two, 0xF1 and 0xF3 carry one, and the
  // rest carry none.
  if (status < 0xF0) return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
  if (status == 0xF2) return 2;
  if (status == 0xF1 || status == 0xF3) return 1;
  return 0;
}

void putEvent(std::string& out, const Event& e) {
  switch (e.kind()) {
    case EventKind::Midi: {
      const auto& m = static_cast<const MidiEvent&>(e);
      out.push_back(static_cast<char>(m.status));
      const int n = dataBytes(m.status);
      if (n == 2) out.push_back(static_cast<char>((m.data >> 8) & 0x7F));
      if (n >= 1) out.push_back(static_cast<char>(m.data & 0x7F));
      return;
    }
    case EventKind::Meta: {
      const auto& m = static_cast<const MetaEvent&>(e);
      out.push_back(static_cast<char>(0xFF));
      out.push_back(static_cast<char>(m.type));
      putVarLen(out, static_cast<uint32_t>(m.data.size()));
      out.append(m.data.begin(), m.data.end());
      return;
    }
    case EventKind::SysEx: {
      const auto& s = static_cast<const SysExEvent&>(e);
      out.push_back(static_cast<char>(s.status));
      putVarLen(out, static_cast<uint32_t>(s.data.size()));
      out.append(s.data.begin(), s.data.end());
      return;
    }
  }
}

bool isTrackName(const TrackEvent& te) {
  return te.event && te.event->kind() == EventKind::Meta && static_cast<const MetaEvent&>(*te.event).type == 3;
}

void putNameEvent(std::string& out, const std::string& name) {
  putVarLen(out, 0);
  out.push_back(static_cast<char>(0xFF));
  out.push_back(3);
  putVarLen(out, static_cast<uint32_t>(name.size()));
  out += name;
}

// Returns one whole MTrk chunk. The body is built first because the chunk header needs its byte
// length.
std::string encodeTrack(const MidiTrack& track, int index, int melody) {
  const std::string name = midiTrackName(track);
  // The melody becomes "eye"; another "eye" keeps its name with a mark, so it
  // is accompaniment; the rest stay as they are.
  const bool rename = melody >= 0 && (index == melody || isMelodyTrackName(name));
  std::string body;
  // Example: with melody 2, track 2 is named "eye" and a track 0 named "Eye" becomes "Eye (was the
  // melody)"; both get the new name event at delta 0.
  if (rename) putNameEvent(body, index == melody ? "eye" : name + " (was the melody)");
  uint32_t carried = 0;  // delta time of dropped name events, added to the next event
  for (const TrackEvent& te : track.events) {
    if (!te.event) continue;
    // In a renamed track every old name event (meta type 3) is dropped, and its delta moves to the
    // next written event so later times stay put. A name at delta 10 followed by a note at delta 5
    // leaves the note at delta 15.
    if (rename && isTrackName(te)) {
      carried += te.delta;
      continue;
    }
    putVarLen(body, te.delta + carried);
    carried = 0;
    putEvent(body, *te.event);
  }
  std::string out = "MTrk";
  put32(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

// The key of the file's first key signature, as the exercise's "tonality"
// names it (a minor key by its relative major, which has the same notes).
std::string tonalityOf(const MidiFile& file) {
  static const char* kMajors[15] = {"B", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                    "G", "D",  "A",  "E",  "B",  "F#", "C#"};
  for (const MidiTrack& t : file.tracks()) {
    for (const TrackEvent& te : t.events) {
      if (!te.event || te.event->kind() != EventKind::Meta) continue;
      const auto& m = static_cast<const MetaEvent&>(*te.event);
      if (m.type != 0x59 || m.data.size() < 2) continue;
      // Key signature meta 0x59: the first byte is a signed count of sharps (positive) or flats
      // (negative), shifted by 7 to index the table. 0 gives "C", 2 gives "D" and -3 gives "Eb".
      // The second byte, major or minor, is not read, and counts outside -7..7 are skipped.
      const int sf = static_cast<int8_t>(m.data[0]);
      if (sf >= -7 && sf <= 7) return kMajors[sf + 7];
    }
  }
  return "C";
}

// The first tempo of the file in beats per minute; 120 when it gives none.
double firstTempo(const MidiFile& file) {
  for (const MidiTrack& t : file.tracks()) {
    for (const TrackEvent& te : t.events) {
      if (!te.event || te.event->kind() != EventKind::Meta) continue;
      const auto& m = static_cast<const MetaEvent&>(*te.event);
      if (m.type != 0x51 || m.data.size() != 3) continue;
      // Set tempo meta 0x51 holds microseconds per quarter note in three big-endian bytes, so
      // 500000 gives 60000000 / 500000 = 120 beats per minute. A zero value is skipped.
      const uint32_t us = static_cast<uint32_t>(m.data[0]) << 16 | m.data[1] << 8 | m.data[2];
      if (us > 0) return 60000000.0 / us;
    }
  }
  return 120.0;
}

std::string xmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// A file name that is safe in any folder: no path separators or control
// characters, no leading dot or dash.
std::string safeSongName(const std::string& title) {
  std::string out;
  for (unsigned char c : title) out.push_back(c < 0x20 || c == '/' || c == '\\' || c == 0x7F ? '_' : static_cast<char>(c));
  while (!out.empty() && (out[0] == '.' || out[0] == '-' || out[0] == ' ')) out.erase(0, 1);
  if (out.size() > 100) out.resize(100);
  return out.empty() ? std::string("song") : out;
}

void printTracks(std::ostream& out, const MidiFile& file) {
  const std::vector<int> notes = trackNoteCounts(file);
  for (size_t i = 0; i < file.tracks().size(); ++i)
    out << "  track " << i << " \"" << midiTrackName(file.tracks()[i]) << "\": " << notes[i] << " notes\n";
}

void usage(std::ostream& err) {
  err << "usage: sorvane import-midi FILE.mid [--melody-track N] [--title TEXT] [--force]\n"
         "  copies FILE into your song folder as a song, with track N (as 'sorvane inspect FILE' numbers\n"
         "  them) as the melody; without --melody-track the track named \"eye\", or the only track with notes\n";
}

}  // namespace

int namedMelodyTrack(const MidiFile& file) {
  for (size_t i = 0; i < file.tracks().size(); ++i)
    if (isMelodyTrackName(midiTrackName(file.tracks()[i]))) return static_cast<int>(i);
  return -1;
}

// Counts note-on events with a velocity above zero, because a note-on at velocity 0 ends a note.
std::vector<int> trackNoteCounts(const MidiFile& file) {
  std::vector<int> counts;
  for (const MidiTrack& t : file.tracks()) {
    int n = 0;
    for (const TrackEvent& te : t.events) {
      if (!te.event || te.event->kind() != EventKind::Midi) continue;
      const auto& m = static_cast<const MidiEvent&>(*te.event);
      if (m.type() == 0x90 && m.velocity() > 0) ++n;
    }
    counts.push_back(n);
  }
  return counts;
}

// The header chunk has length 6, then the format, track count and time division copied from the
// loaded header, so only the track chunks can differ from what was read.
std::string encodeMidiFile(const MidiFile& file, int melody) {
  std::string out = "MThd";
  put32(out, 6);
  // A single-track file stays format 0; with a new melody name any file is
  // still read track by track.
  put16(out, file.header().format);
  put16(out, static_cast<uint16_t>(file.tracks().size()));
  put16(out, file.header().timeDivision);
  for (size_t i = 0; i < file.tracks().size(); ++i) out += encodeTrack(file.tracks()[i], static_cast<int>(i), melody);
  return out;
}

int runImportMidi(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const std::string& userDataDir) {
  std::string path, title;
  int melody = -1;
  bool force = false;
  // Arguments may come in any order. The first word not starting with '-' is the file. A second
  // such word, an unknown option, or --title or --melody-track given without a value is a usage
  // error.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      usage(out);
      return 0;
    }
    if (a == "--force") {
      force = true;
    } else if ((a == "--melody-track" || a == "--title") && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (a == "--title") {
        title = v;
      } else if (!parseInt(v, melody) || melody < 0) {
        err << "sorvane import-midi: --melody-track needs a track number (0, 1, ...), not '" << v << "'\n";
        return 2;
      }
    } else if (!a.empty() && a[0] != '-' && path.empty()) {
      path = a;
    } else {
      err << "sorvane import-midi: unexpected argument '" << a << "'\n";
      usage(err);
      return 2;
    }
  }
  if (path.empty()) {
    usage(err);
    return 2;
  }
  MidiFile file;
  if (!file.load(path)) {
    for (const std::string& m : file.messages()) err << m << "\n";
    err << "sorvane import-midi: " << path << " is not a MIDI file the program can read\n";
    return 1;
  }
  const int tracks = static_cast<int>(file.tracks().size());
  const std::vector<int> notes = trackNoteCounts(file);
  if (melody >= tracks) {
    err << "sorvane import-midi: " << path << " has no track " << melody << "; its tracks are:\n";
    printTracks(err, file);
    return 2;
  }
  if (melody < 0) melody = namedMelodyTrack(file);
  if (melody < 0) {
    // With no named melody, the only track with notes is taken. Note counts {0, 40, 0} choose
    // track 1, while {0, 40, 12} find two such tracks and stop with the list.
    int withNotes = 0;
    for (int i = 0; i < tracks; ++i)
      if (notes[static_cast<size_t>(i)] > 0 && withNotes++ == 0) melody = i;
    if (withNotes != 1) {
      err << "sorvane import-midi: " << path << " has no track named \"eye\"; choose the melody with "
          << "--melody-track N:\n";
      printTracks(err, file);
      return 2;
    }
  }
  if (notes[static_cast<size_t>(melody)] == 0)
    err << "sorvane import-midi: warning: track " << melody << " has no notes; the song will have no melody\n";

  // The title defaults to the file's stem, so "/music/Song One.mid" gives "Song One". The file
  // names use the sanitized form, while the XML title keeps the title as given.
  if (title.empty()) title = fs::path(path).stem().string();
  const std::string name = safeSongName(title);
  const std::string folder = userDataDir + "catalog/";
  const std::string midiPath = folder + name + ".mid", xmlPath = folder + name + ".xml";
  std::error_code ec;
  // Either existing file blocks the import without --force. An error inside exists is read as not
  // existing.
  if (!force && (fs::exists(midiPath, ec) || fs::exists(xmlPath, ec))) {
    err << "sorvane import-midi: " << xmlPath << " already exists; use --force to replace it, or --title to "
        << "give the song another name\n";
    return 1;
  }
  if (!ensureFolder(folder)) {
    err << "sorvane import-midi: cannot create the song folder " << folder << "\n";
    return 1;
  }
  const double bpm = firstTempo(file);
  char tempo[32];
  // %.6g keeps the tempo short: 120 prints as "120", and 60000000 / 600001 prints as "99.9998".
  std::snprintf(tempo, sizeof tempo, "%.6g", bpm);
  // The exercise follows the file's own tempo map ("adaptMidiTempo" at the
  // file's first tempo).
  const std::string xml = "<song>\n  <midiFile>" + xmlEscape(name) + ".mid</midiFile>\n  <title>" + xmlEscape(title) +
                          "</title>\n  <tempo>" + tempo + "</tempo>\n  <adaptMidiTempo>" + tempo +
                          "</adaptMidiTempo>\n  <tonality>" + tonalityOf(file) + "</tonality>\n</song>\n";
  std::string error;
  // The XML is written only after the MIDI file succeeds. A failure of either stops with exit
  // status 1 and the message writeFileAtomically left in `error`.
  if (writeFileAtomically(midiPath, encodeMidiFile(file, melody), &error) != FileWriteStatus::Ok ||
      writeFileAtomically(xmlPath, xml, &error) != FileWriteStatus::Ok) {
    err << "sorvane import-midi: " << error << "\n";
    return 1;
  }
  out << "Imported \"" << title << "\" with track " << melody << " (\"" << midiTrackName(file.tracks()[static_cast<size_t>(melody)])
      << "\", " << notes[static_cast<size_t>(melody)] << " notes) as the melody:\n  " << xmlPath << "\n  " << midiPath
      << "\nIt is in the catalog under \"My Songs\".\n";
  return 0;
}

}  // namespace sorvane
