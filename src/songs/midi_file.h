#pragma once
// The file layer of the MIDI reader: the chunk structure of a Standard MIDI
// File parsed into header, tracks and events. The whole file is read into
// memory and every read is bounds-checked, so a truncated or lying file never
// reads or allocates past its end: what is whole is kept, the rest is dropped
// with a message. Main thread only (or any single thread); no shared state.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sorvane {

struct MidiChunk {
  char id[5] = {0, 0, 0, 0, 0};  // four characters and a terminating zero
  int32_t length = 0;            // data length
  int64_t totalSize() const { return static_cast<int64_t>(static_cast<uint32_t>(length)) + 8; }
};

struct MidiHeader : MidiChunk {
  uint8_t format = 0;         // low byte of the 16-bit value
  uint16_t numTracks = 0;
  uint16_t timeDivision = 0;  // always taken as ticks per quarter note
};

enum class EventKind { Midi = 0, SysEx = 1, Meta = 2 };

class Event {
 public:
  virtual ~Event() = default;
  virtual std::unique_ptr<Event> clone() const = 0;
  virtual EventKind kind() const = 0;
  int size = 0;  // encoded bytes, delta time excluded
};

class MidiEvent : public Event {
 public:
  std::unique_ptr<Event> clone() const override { return std::make_unique<MidiEvent>(*this); }
  EventKind kind() const override { return EventKind::Midi; }
  int type() const { return status & 0xF0; }
  int note() const { return isNote() ? (data >> 8) & 0x7F : 0; }
  int velocity() const { return isNote() ? data & 0x7F : 0; }
  uint8_t status = 0;
  uint16_t data = 0;  // first data byte high, second low (one-byte messages: low)

 private:
  bool isNote() const { return status >= 0x80 && status <= 0x9F; }
};

class MetaEvent : public Event {
 public:
  std::unique_ptr<Event> clone() const override { return std::make_unique<MetaEvent>(*this); }
  EventKind kind() const override { return EventKind::Meta; }
  uint8_t status = 0xFF;
  uint8_t type = 0;
  uint32_t length = 0;
  std::vector<uint8_t> data;
};

class SysExEvent : public Event {
 public:
  std::unique_ptr<Event> clone() const override { return std::make_unique<SysExEvent>(*this); }
  EventKind kind() const override { return EventKind::SysEx; }
  uint8_t status = 0xF0;
  uint32_t length = 0;
  std::vector<uint8_t> data;
};

struct TrackEvent {
  TrackEvent() = default;
  TrackEvent(const TrackEvent& o);
  TrackEvent& operator=(const TrackEvent& o);
  TrackEvent(TrackEvent&&) = default;
  TrackEvent& operator=(TrackEvent&&) = default;

  uint32_t delta = 0;
  int deltaBytes = 0;
  std::unique_ptr<Event> event;
  int totalSize() const { return deltaBytes + (event ? event->size : 0); }
};

struct MidiTrack {
  MidiChunk chunk;
  std::vector<TrackEvent> events;
};

class MidiFile {
 public:
  // Files larger than this are refused rather than read into memory.
  static constexpr size_t kMaxFileSize = 4u << 20;

  // Reads and parses a file. False when it cannot be read or is refused;
  // messages() then says why ("file: message"). A true result may still
  // carry messages about parts that were dropped.
  bool load(const std::string& path);
  // Parses bytes already in memory; `name` prefixes the messages.
  bool parse(const uint8_t* bytes, size_t size, const std::string& name);

  const MidiHeader& header() const { return header_; }
  const std::vector<MidiTrack>& tracks() const { return tracks_; }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  class Cursor;
  bool parseHeader(Cursor& in);
  bool readChunkHeader(Cursor& in, size_t offset, MidiChunk& chunk);
  // False when the track is cut off (the whole events are kept).
  bool parseEvents(Cursor& in, size_t offset, MidiTrack& track);
  bool parseEvent(Cursor& in, size_t offset, TrackEvent& out);
  void message(const std::string& text);

  MidiHeader header_;
  std::vector<MidiTrack> tracks_;
  std::vector<std::string> messages_;
  std::string name_;
  int runningStatus_ = -1;  // kept across tracks; -1 = none
};

}  // namespace sorvane
