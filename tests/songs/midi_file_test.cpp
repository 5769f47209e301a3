/*
 * Feeds byte images to MidiFile::parse and checks the header, each track's event list and the
 * messages; the images are made with smf and TrackBytes or written out by hand. Each event keeps
 * its delta, the number of bytes that delta took and its own size, and totalSize adds them up. The
 * refused inputs return false with exactly one message. Cut or over-long input keeps the events
 * that were whole and returns true with a message. load adds checks on the path itself.
 */
#include "songs/midi_file.h"

#include <gtest/gtest.h>

#include "midi_bytes.h"

namespace sorvane {
namespace {

using test::Bytes;
using test::smf;
using test::TrackBytes;

// The return value is dropped, so tests that need it call parse themselves. The name passed here
// starts every message.
MidiFile parse(const Bytes& b) {
  MidiFile f;
  f.parse(b.data(), b.size(), "t.mid");
  return f;
}

// Casts without checking the kind, so callers must pick an index that holds a MIDI event.
const MidiEvent& midiAt(const MidiFile& f, size_t track, size_t i) {
  return static_cast<const MidiEvent&>(*f.tracks()[track].events[i].event);
}

TEST(MidiFile, ReadsHeaderAndTrackChunks) {
  Bytes b = smf(1, 480, {TrackBytes().tempo(0, 500000), TrackBytes().name(0, "eye").notes({60}, 480)});
  MidiFile f = parse(b);
  EXPECT_EQ(f.header().format, 1);
  EXPECT_EQ(f.header().numTracks, 2);
  EXPECT_EQ(f.header().timeDivision, 480);
  ASSERT_EQ(f.tracks().size(), 2u);
  const auto& ev = f.tracks()[1].events;
  ASSERT_EQ(ev.size(), 4u);  // name, on, off, end of track
  EXPECT_EQ(ev[0].event->kind(), EventKind::Meta);
  // The note lasts 480 ticks, which takes two variable-length bytes (0x83 0x60). Adding the three
  // message bytes gives a totalSize of 5.
  EXPECT_EQ(ev[2].delta, 480u);
  EXPECT_EQ(ev[2].deltaBytes, 2);
  EXPECT_EQ(ev[2].totalSize(), 5);
  EXPECT_EQ(midiAt(f, 1, 1).note(), 60);
  EXPECT_EQ(midiAt(f, 1, 1).velocity(), 100);
  EXPECT_TRUE(f.messages().empty());
}

TEST(MidiFile, RunningStatusSurvivesMetaEventsAndTracks) {
  // The second note and the first event of the next track carry no status byte. Both are expected
  // to take 0x90 from the last MIDI event read, past the meta event in between.
  Bytes b = smf(1, 96, {TrackBytes().raw({0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3E, 0x40}),
                        TrackBytes().raw({0x00, 0x40, 0x00})});
  MidiFile f = parse(b);
  ASSERT_EQ(f.tracks().size(), 2u);
  const auto& ev = f.tracks()[0].events;
  ASSERT_GE(ev.size(), 3u);
  EXPECT_EQ(midiAt(f, 0, 0).status, 0x90);
  EXPECT_EQ(ev[1].event->kind(), EventKind::Meta);
  EXPECT_EQ(static_cast<const MetaEvent&>(*ev[1].event).type, 1);
  EXPECT_EQ(midiAt(f, 0, 2).status, 0x90);
  EXPECT_EQ(midiAt(f, 0, 2).note(), 0x3E);
  EXPECT_EQ(ev[2].event->size, 2);  // no status byte of its own
  EXPECT_EQ(midiAt(f, 1, 0).status, 0x90);
  EXPECT_EQ(midiAt(f, 1, 0).note(), 0x40);
}

TEST(MidiFile, OneAndTwoDataByteMessages) {
  Bytes b = smf(0, 96, {TrackBytes().raw({0x00, 0xC1, 0x05, 0x00, 0xB1, 0x07, 0x64, 0x00, 0xF8,
                                          0x00, 0xF2, 0x01, 0x02, 0x00, 0x90, 0x3C, 0x40})});
  MidiFile f = parse(b);
  // One data byte is stored as data with size 2. Two data bytes are packed first byte high, so
  // 0x07 0x64 gives 0x0764.
  EXPECT_EQ(midiAt(f, 0, 0).data, 0x05);
  EXPECT_EQ(midiAt(f, 0, 0).size, 2);
  EXPECT_EQ(midiAt(f, 0, 1).data, 0x0764);
  EXPECT_EQ(midiAt(f, 0, 1).note(), 0);  // only note messages have a note
  EXPECT_EQ(midiAt(f, 0, 2).size, 1);    // system real-time: no data
  EXPECT_EQ(midiAt(f, 0, 3).size, 3);    // song position keeps its two data bytes
  EXPECT_EQ(f.tracks()[0].events[4].delta, 0u);
  EXPECT_EQ(midiAt(f, 0, 4).note(), 0x3C);
}

TEST(MidiFile, DataByteWithoutStatusIsAnEmptyEventAndRereadAsDelta) {
  // With no status seen yet, the stray byte 0x05 becomes an event of size 0 and is read again as
  // the next delta, 5.
  Bytes b = smf(0, 96, {TrackBytes().raw({0x00, 0x05, 0x90, 0x3C, 0x40})});
  MidiFile f = parse(b);
  const auto& ev = f.tracks()[0].events;
  ASSERT_GE(ev.size(), 2u);
  EXPECT_EQ(ev[0].event->size, 0);
  EXPECT_EQ(ev[1].delta, 5u);
  EXPECT_EQ(midiAt(f, 0, 1).note(), 0x3C);
}

TEST(MidiFile, CopyingATrackEventClonesItsEvent) {
  TrackEvent a;
  auto meta = std::make_unique<MetaEvent>();
  meta->data = {1, 2, 3};
  a.event = std::move(meta);
  // The copy must own a new event with the same contents rather than share the pointer.
  TrackEvent b = a;
  ASSERT_NE(b.event.get(), a.event.get());
  EXPECT_EQ(static_cast<const MetaEvent&>(*b.event).data, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(MidiFile, RefusesWhatIsNoMidiFile) {
  struct Case {
    Bytes bytes;
    const char* message;
  } cases[] = {
      {{}, "t.mid: empty file"},
      {{'M', 'T', 'h', 'd', 0, 0, 0, 6}, "t.mid: not a MIDI file (too short for a header)"},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, "t.mid: not a MIDI file (no \"MThd\" header)"},
      {{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0}, "t.mid: time division is 0"},
      {{'M', 'T', 'h', 'd', 0xFF, 0, 0, 6, 0, 0, 0, 1, 0, 96}, "t.mid: header length 4278190086 is invalid"},
  };
  // In the last case the header length has its top byte set and is read big-endian as 0xFF000006 =
  // 4278190086.
  for (const Case& c : cases) {
    MidiFile f;
    EXPECT_FALSE(f.parse(c.bytes.data(), c.bytes.size(), "t.mid"));
    ASSERT_EQ(f.messages().size(), 1u);
    EXPECT_EQ(f.messages()[0], c.message);
  }
}

TEST(MidiFile, TruncatedFileKeepsWholeEventsAndStops) {
  Bytes b = smf(1, 96, {TrackBytes().notes({60, 62}, 96), TrackBytes().notes({64}, 96)});
  // The header takes 14 bytes and the chunk header 8. The first two events take 4 bytes each, so
  // 10 bytes of track data end two bytes into the third event, which starts at byte 14 + 8 + 8 =
  // 30. The second track is lost, yet parse still returns true.
  b.resize(14 + 8 + 10);  // cut inside the first track's third event
  MidiFile f;
  EXPECT_TRUE(f.parse(b.data(), b.size(), "t.mid"));
  ASSERT_EQ(f.tracks().size(), 1u);
  EXPECT_EQ(f.tracks()[0].events.size(), 2u);
  ASSERT_EQ(f.messages().size(), 1u);
  EXPECT_EQ(f.messages()[0], "t.mid: track 0 is cut off at byte 30; the rest of the file is ignored");
}

TEST(MidiFile, LengthsPastTheEndAreNeverFollowed) {
  // A meta event claiming 2^28 bytes, and a track count larger than the file.
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0xFF, 0xFF, 0, 96,
             'M', 'T', 'r', 'k', 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 'x'};
  MidiFile f;
  // The declared lengths are not followed. parse returns true, reads no events from the one track
  // present and reports a single message.
  EXPECT_TRUE(f.parse(b.data(), b.size(), "t.mid"));
  ASSERT_EQ(f.tracks().size(), 1u);
  EXPECT_TRUE(f.tracks()[0].events.empty());
  EXPECT_EQ(f.messages().size(), 1u);
}

TEST(MidiFile, ChunksOfOtherKindsAreSkipped) {
  Bytes b = smf(0, 96, {TrackBytes().notes({60}, 96)});
  Bytes alien = {'X', 'F', 'I', 'H', 0, 0, 0, 2, 0x90, 0x40};
  // The chunk sits right after the 14-byte header, so the message names byte 14. Its bytes would
  // read as note data if the chunk were not skipped.
  b.insert(b.begin() + 14, alien.begin(), alien.end());
  MidiFile f = parse(b);
  ASSERT_EQ(f.tracks().size(), 1u);
  EXPECT_EQ(midiAt(f, 0, 0).note(), 60);
  EXPECT_EQ(f.messages(), std::vector<std::string>{"t.mid: skipped a chunk of unknown kind at byte 14"});
}

TEST(MidiFile, MissingOrUnreadableFileIsReported) {
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"/nonexistent/x.mid", "/nonexistent/x.mid: cannot open file"},
      {"/", "/: is a directory, not a file"},
      {"/dev/zero", "/dev/zero: is not a regular file"},
  };
  // Covers a missing path, a directory and a device that is not a regular file. Each fails with
  // exactly its one message.
  for (const Case& c : cases) {
    MidiFile f;
    EXPECT_FALSE(f.load(c.path));
    EXPECT_EQ(f.messages(), std::vector<std::string>{c.message});
  }
}

}  // namespace
}  // namespace sorvane
