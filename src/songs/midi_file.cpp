/*
 * Turns the bytes of a Standard MIDI File into header, tracks and events. load reads the file
 * under a size cap and hands the bytes to parse. parse checks the header, then walks the chunks by
 * their declared lengths and parses each track chunk event by event through the bounds-checked
 * Cursor. Messages collect what was refused or dropped, and running status carries from one track
 * to the next within one parse but starts fresh at each parse.
 */
#include "songs/midi_file.h"

#include <cstring>

#include "platform/file_read.h"

namespace sorvane {

// Copying clones the event, so each copy owns an event of its own.
TrackEvent::TrackEvent(const TrackEvent& o)
    : delta(o.delta), deltaBytes(o.deltaBytes), event(o.event ? o.event->clone() : nullptr) {}

TrackEvent& TrackEvent::operator=(const TrackEvent& o) {
  if (this != &o) {
    delta = o.delta;
    deltaBytes = o.deltaBytes;
    event = o.event ? o.event->clone() : nullptr;
  }
  return *this;
}

// Bounds-checked big-endian reads at byte offsets; every get fails instead of
// reading past the end.
class MidiFile::Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t size() const { return size_; }
  // Compares count with the room left instead of adding, so offset + count cannot wrap: size 10,
  // offset 8, count 4 gives 4 > 2, false.
  bool has(size_t offset, uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  bool get8(size_t offset, uint8_t& v) const {
    if (!has(offset, 1)) return false;
    v = data_[offset];
    return true;
  }
  bool get16(size_t offset, uint16_t& v) const {
    if (!has(offset, 2)) return false;
    v = static_cast<uint16_t>(data_[offset] << 8 | data_[offset + 1]);
    return true;
  }
  bool get32(size_t offset, uint32_t& v) const {
    if (!has(offset, 4)) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | data_[offset + i];
    return true;
  }
  // Variable-length quantity: 7 bits per byte while bit 7 is set.
  bool getVarLen(size_t offset, uint32_t& value, int& bytes) const {
    value = 0;
    bytes = 0;
    uint8_t b = 0;
    do {
      if (!get8(offset + bytes, b)) return false;
      value = value * 128 + (b & 0x7F);
      ++bytes;
    } while (b & 0x80);
    return true;
  }
  bool getBytes(size_t offset, uint32_t count, std::vector<uint8_t>& out) const {
    if (!has(offset, count)) return false;
    out.assign(data_ + offset, data_ + offset + count);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

namespace {

// Data bytes that follow a status byte. The system common messages with data
// (song position, MTC quarter frame, song select) keep theirs, so their data
// is never taken for delta times; the others carry none.
int dataBytesOf(uint8_t status) {
  // Channel messages: program change and channel pressure carry one data byte and the others two,
  // so 0x93 gives 2 and 0xC5 gives 1.
  if (status >= 0x80 && status <= 0xEF) {
    int type = status & 0xF0;
    return type == 0xC0 || type == 0xD0 ? 1 : 2;
  }
  if (status == 0xF1 || status == 0xF3) return 1;
  if (status == 0xF2) return 2;
  return 0;
}

}  // namespace

void MidiFile::message(const std::string& text) { messages_.push_back(name_ + ": " + text); }

bool MidiFile::load(const std::string& path) {
  name_ = path;
  messages_.clear();
  std::string bytes;
  const FileReadResult read = readRegularFile(path, kMaxFileSize, &bytes);
  switch (read.status) {
    case FileReadStatus::Ok:
      return parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), path);
    case FileReadStatus::Missing:
      message("cannot open file");
      return false;
    case FileReadStatus::TooLarge:
      message("file too large for a MIDI file (more than " + std::to_string(kMaxFileSize) + " bytes)");
      return false;
    default:
      message(read.reason);
      return false;
  }
}

bool MidiFile::parse(const uint8_t* bytes, size_t size, const std::string& name) {
  name_ = name;
  messages_.clear();
  header_ = MidiHeader();
  tracks_.clear();
  runningStatus_ = -1;
  Cursor in(bytes, size);
  if (!parseHeader(in)) return false;

  // Chunks start right after the header, at its declared length plus 8, which is byte 14 for the
  // usual length 6.
  size_t offset = static_cast<size_t>(header_.totalSize());
  bool whole = true;
  // Only MTrk chunks count toward numTracks. The walk ends when that many are read, when a chunk
  // header cannot be read, or after a cut-off track; the next chunk is always found from the
  // declared length.
  while (whole && tracks_.size() < header_.numTracks) {
    MidiTrack track;
    if (!readChunkHeader(in, offset, track.chunk)) break;
    size_t next = offset + static_cast<size_t>(track.chunk.totalSize());
    // Chunks of other kinds are skipped: only track chunks count as tracks.
    if (std::strcmp(track.chunk.id, "MTrk") != 0) {
      message("skipped a chunk of unknown kind at byte " + std::to_string(offset));
    } else {
      whole = parseEvents(in, offset + 8, track);
      tracks_.push_back(std::move(track));
    }
    offset = next;
  }
  // True even with fewer tracks than the header declares; the shortfall shows only as a message.
  return true;
}

bool MidiFile::parseHeader(Cursor& in) {
  uint32_t length = 0;
  // At least 14 bytes means every fixed-offset header read below succeeds, which is why their
  // results are not checked.
  if (in.size() < 14 || !in.get32(4, length)) {
    message(in.size() == 0 ? "empty file" : "not a MIDI file (too short for a header)");
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    uint8_t c = 0;
    in.get8(i, c);
    header_.id[i] = static_cast<char>(c);
  }
  if (std::strcmp(header_.id, "MThd") != 0) {
    message("not a MIDI file (no \"MThd\" header)");
    return false;
  }
  header_.length = static_cast<int32_t>(length);
  uint16_t format = 0;
  in.get16(8, format);
  in.get16(10, header_.numTracks);
  in.get16(12, header_.timeDivision);
  header_.format = static_cast<uint8_t>(format & 0xFF);
  // totalSize sees the length as unsigned, so 0xFFFFFFFF gives a size past any file and is refused
  // rather than going negative.
  if (length < 6 || header_.totalSize() > static_cast<int64_t>(in.size())) {
    message("header length " + std::to_string(length) + " is invalid");
    return false;
  }
  // walkTrack divides tick counts by this value.
  if (header_.timeDivision == 0) {
    message("time division is 0");
    return false;
  }
  return true;
}

bool MidiFile::readChunkHeader(Cursor& in, size_t offset, MidiChunk& chunk) {
  uint32_t length = 0;
  if (!in.has(offset, 8) || !in.get32(offset + 4, length)) {
    // Tells a chunk header that starts but is cut off from a file that ends right at a chunk
    // boundary.
    if (offset < in.size())
      message("track " + std::to_string(tracks_.size()) + " header is cut off at byte " +
              std::to_string(offset));
    else
      message("file ends after " + std::to_string(tracks_.size()) + " of " +
              std::to_string(header_.numTracks) + " tracks");
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    uint8_t c = 0;
    in.get8(offset + i, c);
    chunk.id[i] = static_cast<char>(c);
  }
  chunk.length = static_cast<int32_t>(length);
  return true;
}

bool MidiFile::parseEvents(Cursor& in, size_t at, MidiTrack& track) {
  uint32_t length = static_cast<uint32_t>(track.chunk.length);
  // Events are read until the bytes used reach the declared length; each event's own reads are
  // bounded by the file, not by the chunk.
  for (uint64_t read = 0; read < length;) {
    TrackEvent ev;
    if (!parseEvent(in, at, ev)) {
      message("track " + std::to_string(tracks_.size()) + " is cut off at byte " +
              std::to_string(at) + "; the rest of the file is ignored");
      return false;
    }
    at += static_cast<size_t>(ev.totalSize());
    // Every parsed event takes at least one byte, its delta time, so the loop always advances.
    read += static_cast<uint64_t>(ev.totalSize());
    track.events.push_back(std::move(ev));
  }
  return true;
}

bool MidiFile::parseEvent(Cursor& in, size_t offset, TrackEvent& out) {
  if (!in.getVarLen(offset, out.delta, out.deltaBytes)) return false;
  offset += static_cast<size_t>(out.deltaBytes);
  uint8_t b = 0;
  if (!in.get8(offset, b)) return false;
  uint32_t length = 0;
  int lengthBytes = 0;
  if (b == 0xF0 || b == 0xF7) {
    auto ev = std::make_unique<SysExEvent>();
    ev->status = b;
    if (!in.getVarLen(offset + 1, length, lengthBytes)) return false;
    if (!in.getBytes(offset + 1 + lengthBytes, length, ev->data)) return false;
    ev->length = length;
    ev->size = 1 + lengthBytes + static_cast<int>(length);
    out.event = std::move(ev);
    return true;
  }
  // Meta: 0xFF, a type byte, a variable-length count and the data; size counts all of it but the
  // delta.
  if (b == 0xFF) {
    auto ev = std::make_unique<MetaEvent>();
    if (!in.get8(offset + 1, ev->type)) return false;
    if (!in.getVarLen(offset + 2, length, lengthBytes)) return false;
    if (!in.getBytes(offset + 2 + lengthBytes, length, ev->data)) return false;
    ev->length = length;
    ev->size = 2 + lengthBytes + static_cast<int>(length);
    out.event = std::move(ev);
    return true;
  }
  auto ev = std::make_unique<MidiEvent>();
  size_t at = offset;
  // A status byte becomes the running status and is consumed; a data byte under a running status
  // is left in place as the first data byte.
  if (b & 0x80) {
    runningStatus_ = b;
    ++at;
  } else if (runningStatus_ < 0) {
    // A data byte with no status: an empty event; the byte is read again as
    // the next delta time.
    out.event = std::move(ev);
    return true;
  }
  ev->status = static_cast<uint8_t>(runningStatus_);
  int dataBytes = dataBytesOf(ev->status);
  uint8_t d1 = 0, d2 = 0;
  if (dataBytes >= 1 && !in.get8(at++, d1)) return false;
  if (dataBytes == 2 && !in.get8(at++, d2)) return false;
  // Example: 0x90 0x3C 0x64 stores 0x3C64, and 0xC0 0x05 stores 5.
  ev->data = dataBytes == 2 ? static_cast<uint16_t>(d1 << 8 | d2) : d1;
  // Counts the status byte only when one was present, so a running-status note is 2 bytes.
  ev->size = static_cast<int>(at - offset);
  out.event = std::move(ev);
  return true;
}

}  // namespace sorvane
