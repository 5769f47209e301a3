// import-midi writes the parsed file back: every event must come back the
// same (running status, system exclusive and meta events included), with
// only the melody's name changed.

#include "cli/import_midi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "songs/midi_bytes.h"
#include "songs/midi_file.h"
#include "songs/midi_song.h"

namespace sorvane {
namespace {

using test::TrackBytes;

// Each track as "delta:kind:bytes" strings, for comparing two parses.
std::vector<std::vector<std::string>> eventsOf(const MidiFile& f, bool skipNames) {
  // Event times are summed from the deltas, so two parses compare by absolute tick even if the
  // encoder splits deltas another way. Entries without an event are skipped.
  std::vector<std::vector<std::string>> out;
  for (const MidiTrack& t : f.tracks()) {
    std::vector<std::string> events;
    uint64_t time = 0;
    for (const TrackEvent& te : t.events) {
      time += te.delta;
      if (!te.event) continue;
      std::string e = std::to_string(time) + ":";
      if (te.event->kind() == EventKind::Midi) {
        // The kind() check makes this static_cast sound; the same holds for the other two
        // branches.
        const auto& m = static_cast<const MidiEvent&>(*te.event);
        e += "midi " + std::to_string(m.status) + " " + std::to_string(m.data);
      } else if (te.event->kind() == EventKind::Meta) {
        const auto& m = static_cast<const MetaEvent&>(*te.event);
        // Meta type 3 is the track name, the only thing a chosen melody changes. It is dropped
        // only when skipNames is set, and then without a string for it.
        if (skipNames && m.type == 3) continue;
        e += "meta " + std::to_string(m.type) + " " + std::string(m.data.begin(), m.data.end());
      } else {
        const auto& s = static_cast<const SysExEvent&>(*te.event);
        e += "sysex " + std::to_string(s.status) + " " + std::string(s.data.begin(), s.data.end());
      }
      events.push_back(e);
    }
    out.push_back(events);
  }
  return out;
}

// Parsing under the name "m" must succeed and leave no messages. The front() message is streamed
// only when that check fails, so an empty list is never read.
MidiFile parsed(const std::string& bytes) {
  MidiFile f;
  EXPECT_TRUE(f.parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "m")) ;
  EXPECT_TRUE(f.messages().empty()) << f.messages().front();
  return f;
}

TEST(ImportMidi, EveryEventSurvivesAndOnlyTheMelodyIsRenamed) {
  // The file is format 1, 96 ticks per quarter, with four tracks. They are a conductor with tempo
  // and a key-signature meta (0x59), a lead with running status, an "eye" track holding a system
  // exclusive, and a bass whose name comes from two name events.
  const test::Bytes b = test::smf(
      1, 96,
      {TrackBytes().name(0, "Conductor").tempo(0, 600000).meta(0, 0x59, std::string("\xfe\x00", 2)),
       // Running status (no status byte on the second note), a program change, a pitch bend.
       TrackBytes().name(0, "Lead").raw({0x00, 0xC0, 0x05, 0x00, 0x90, 60, 100, 0x30, 62, 100}).raw({0x10, 0xE0, 0x00, 0x40})
           .off(96, 60).off(0, 62),
       TrackBytes().name(0, "eye").raw({0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7}).notes({48, 50}, 48),
       TrackBytes().name(5, "Bass").name(0, " part").notes({36}, 192)});
  const MidiFile original = parsed(std::string(b.begin(), b.end()));
  ASSERT_EQ(original.tracks().size(), 4u);
  // The track named "eye", index 2, is taken as the melody, even though the lead track also has
  // two notes.
  EXPECT_EQ(namedMelodyTrack(original), 2);
  EXPECT_EQ(trackNoteCounts(original), (std::vector<int>{0, 2, 2, 1}));

  // -1 chooses no melody. Every event must come back unchanged, names included.
  const MidiFile same = parsed(encodeMidiFile(original, -1));
  EXPECT_EQ(eventsOf(same, false), eventsOf(original, false));

  // Choosing track 1 renames only: "Lead" takes the melody name "eye", and the old "eye" becomes
  // "eye (was the melody)". Every other event stays at its tick.
  const MidiFile chosen = parsed(encodeMidiFile(original, 1));
  EXPECT_EQ(eventsOf(chosen, true), eventsOf(original, true)) << "only names change, at the same times";
  std::vector<std::string> names;
  for (const MidiTrack& t : chosen.tracks()) names.push_back(midiTrackName(t));
  // The bass's two name events, "Bass" and " part", read back as the single name "Bass part".
  EXPECT_EQ(names, (std::vector<std::string>{"Conductor", "eye", "eye (was the melody)", "Bass part"}));
  EXPECT_EQ(namedMelodyTrack(chosen), 1);
  // The header keeps its format and time division through the rewrite.
  EXPECT_EQ(chosen.header().timeDivision, 96);
  EXPECT_EQ(chosen.header().format, 1);
}

}  // namespace
}  // namespace sorvane
