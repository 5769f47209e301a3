/*
 * Loads a whole SoundFont (up to 2 GiB) into a string and records where its INFO, sdta and pdta
 * lists and their subchunks lie. It then either counts sample headers or rebuilds the file with
 * compressed samples decoded. Every Chunk is an offset into that string, so the bytes must stay
 * alive and unchanged while Parsed is used. decompressSoundFont edits a copy of the "shdr" records
 * while appending frames to a new "smpl" body. It then reassembles the three lists with chunk()
 * and writes the result in one atomic write.
 */
#include "cli/soundfont_sf3.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "platform/file_read.h"
#include "platform/file_write.h"
#include "sound/sample_data.h"
#include "sound/sample_file.h"

namespace sorvane {

namespace {

constexpr size_t kSampleHeaderSize = 46;
constexpr uint16_t kCompressed = 0x10;
constexpr int kGuardFrames = 46;  // zero frames after each sample, as SF2 asks
constexpr size_t kMaxSoundFontBytes = size_t{2} << 30;

uint32_t le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}
// Overwrites four bytes in place; the caller must keep at + 4 within the string.
void set32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void set16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xff);
  s[at + 1] = static_cast<char>(v >> 8);
}

std::string chunk(const std::string& id, const std::string& body) {
  std::string c = id;
  put32(c, static_cast<uint32_t>(body.size()));
  c += body;
  // Only the body is padded; the length field keeps the odd size. For example, a 5-byte body gives
  // 8 + 5 + 1 = 14 bytes.
  if (body.size() % 2 != 0) c += '\0';
  return c;
}

struct Chunk {
  std::string id;
  size_t body = 0;  // offset of the body in the file
  uint32_t length = 0;
};

// The chunks of a list body from `from` to `to`.
std::vector<Chunk> listChunks(const unsigned char* data, size_t from, size_t to) {
  std::vector<Chunk> out;
  for (size_t at = from; at + 8 <= to;) {
    Chunk c{std::string(reinterpret_cast<const char*>(data + at), 4), at + 8, le32(data + at + 4)};
    // A chunk that runs past `to` ends the walk, so it and everything after it are left out.
    if (c.body + c.length > to) break;
    out.push_back(c);
    at = nextRiffChunk(data, to, at, c.length);
  }
  return out;
}

struct Parsed {
  // An empty id means the list was not found. INFO may be missing: its zero offset and length then
  // list no chunks.
  Chunk info, sdta, pdta;  // the three lists (body after the type tag)
  std::vector<Chunk> pdtaChunks;
  Chunk smpl;
};

bool parse(const std::string& bytes, Parsed* p, std::string* why) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "sfbk") != 0) {
    *why = "not a SoundFont (no RIFF \"sfbk\" header)";
    return false;
  }
  for (const Chunk& c : listChunks(data, 12, bytes.size())) {
    // When a type appears in more than one LIST, the later one replaces the earlier.
    if (c.id != "LIST" || c.length < 4) continue;
    const std::string type(bytes, c.body, 4);
    Chunk inner{type, c.body + 4, c.length - 4};
    if (type == "INFO") p->info = inner;
    if (type == "sdta") p->sdta = inner;
    if (type == "pdta") p->pdta = inner;
  }
  if (p->pdta.id.empty() || p->sdta.id.empty()) {
    *why = "not a usable SoundFont (no sample or preset data; the file may be truncated)";
    return false;
  }
  p->pdtaChunks = listChunks(data, p->pdta.body, p->pdta.body + p->pdta.length);
  // If no "smpl" chunk exists, smpl keeps a length of 0, and every sample range check below then
  // fails.
  for (const Chunk& c : listChunks(data, p->sdta.body, p->sdta.body + p->sdta.length))
    if (c.id == "smpl") p->smpl = c;
  return true;
}

const Chunk* find(const std::vector<Chunk>& chunks, const char* id) {
  for (const Chunk& c : chunks)
    if (c.id == id) return &c;
  return nullptr;
}

std::string sampleName(const unsigned char* record) {
  std::string n(reinterpret_cast<const char*>(record), 20);
  return n.substr(0, n.find('\0'));
}

}  // namespace

bool isSoundFontChunkId(const unsigned char* p) {
  static const char* const kIds[] = {"LIST", "RIFF", "ifil", "isng", "INAM", "irom", "iver", "ICRD", "IENG",
                                     "IPRD", "ICOP", "ICMT", "ISFT", "smpl", "sm24", "phdr", "pbag", "pmod",
                                     "pgen", "inst", "ibag", "imod", "igen", "shdr"};
  for (const char* id : kIds)
    if (std::memcmp(p, id, 4) == 0) return true;
  return false;
}

size_t nextRiffChunk(const unsigned char* data, size_t size, size_t at, uint32_t length) {
  const size_t plain = at + 8 + length;
  if ((length & 1) == 0) return plain;
  // For example, with at 0 and length 5, plain is 13. The function returns 13 only when a known id
  // starts at 13 and none at 14; otherwise it returns 14.
  const bool unpaddedIsChunk = plain + 4 <= size && isSoundFontChunkId(data + plain);
  const bool paddedIsChunk = plain + 5 <= size && isSoundFontChunkId(data + plain + 1);
  return unpaddedIsChunk && !paddedIsChunk ? plain : plain + 1;
}

bool isCompressedSoundFont(const std::string& path) {
  std::string bytes;
  FileReadResult r = readRegularFile(path, kMaxSoundFontBytes, &bytes);
  Parsed p;
  std::string why;
  if (r.status != FileReadStatus::Ok || !parse(bytes, &p, &why)) return false;
  const Chunk* shdr = find(p.pdtaChunks, "shdr");
  if (!shdr) return false;
  // Each 46-byte record holds its sample type at offset 44; any record with bit 4 set makes the
  // file count as compressed.
  for (size_t at = 0; at + kSampleHeaderSize <= shdr->length; at += kSampleHeaderSize) {
    const auto* rec = reinterpret_cast<const unsigned char*>(bytes.data()) + shdr->body + at;
    if (le16(rec + 44) & kCompressed) return true;
  }
  return false;
}

// Reads the whole file and finds its chunks; false with a message naming the file.
static bool readAndParse(const std::string& path, std::string* bytes, Parsed* p, std::string* error) {
  FileReadResult r = readRegularFile(path, kMaxSoundFontBytes, bytes);
  if (r.status != FileReadStatus::Ok) {
    *error = r.error;
    return false;
  }
  std::string why;
  if (!parse(*bytes, p, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}

bool readSoundFontSummary(const std::string& path, SoundFontSummary* summary, std::string* error) {
  std::string bytes;
  Parsed p;
  if (!readAndParse(path, &bytes, &p, error)) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (const Chunk& c : listChunks(data, p.info.body, p.info.body + p.info.length)) {
    if (c.id == "ifil" && c.length >= 4) {
      summary->versionMajor = le16(data + c.body);
      summary->versionMinor = le16(data + c.body + 2);
    } else if (c.id == "INAM") {
      // c_str() cuts the name at its first NUL, dropping the NUL padding stored after it.
      summary->name = std::string(bytes, c.body, c.length).c_str();
    }
  }
  if (const Chunk* shdr = find(p.pdtaChunks, "shdr")) {
    for (size_t at = 0; at + kSampleHeaderSize <= shdr->length; at += kSampleHeaderSize) {
      const unsigned char* rec = data + shdr->body + at;
      // "EOS" is skipped only when it is the last whole record, so a sample with that name
      // elsewhere is still counted.
      if (at + 2 * kSampleHeaderSize > shdr->length && sampleName(rec) == "EOS") break;
      ++summary->samples;
      if (le16(rec + 44) & kCompressed) ++summary->compressedSamples;
    }
  }
  return true;
}

bool decompressSoundFont(const std::string& from, const std::string& to, std::string* error,
                         const SampleProgress& progress) {
  std::string bytes;
  Parsed p;
  if (!readAndParse(from, &bytes, &p, error)) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const Chunk* shdr = find(p.pdtaChunks, "shdr");
  if (!shdr || shdr->length < kSampleHeaderSize) {
    *error = from + ": not a usable SoundFont (no sample headers)";
    return false;
  }
  // The count rounds down, so a trailing partial record is dropped from the copy.
  const int total = static_cast<int>(shdr->length / kSampleHeaderSize);
  std::string headers(bytes, shdr->body, static_cast<size_t>(total) * kSampleHeaderSize);
  std::string pcm;  // the new sample chunk, 16-bit little-endian
  // Maps a compressed stream's byte range in the old "smpl" to its frame start and frame count in
  // the new one. Headers naming the same range share one decoded copy.
  std::map<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>> decoded;  // same stream, same frames
  for (int i = 0; i < total; ++i) {
    const size_t at = static_cast<size_t>(i) * kSampleHeaderSize;
    const auto* rec = reinterpret_cast<const unsigned char*>(headers.data()) + at;
    const uint32_t start = le32(rec + 20), end = le32(rec + 24);
    const uint32_t loopStart = le32(rec + 28), loopEnd = le32(rec + 32);
    const uint16_t type = le16(rec + 44);
    const bool last = i + 1 == total && sampleName(rec) == "EOS";
    // In a plain record, start and end count 16-bit frames, so the bounds test doubles end to get
    // bytes.
    if (last || !(type & kCompressed)) {
      // A plain sample (or the terminal record) in a compressed file: its frames move too.
      if (last || end <= start || (static_cast<size_t>(end) * 2) > p.smpl.length) {
        // The terminal record, and any plain sample whose frames lie outside the old data, is left
        // pointing at no frames.
        set32(headers, at + 20, 0);
        set32(headers, at + 24, 0);
        continue;
      }
      const uint32_t newStart = static_cast<uint32_t>(pcm.size() / 2);
      pcm.append(bytes, p.smpl.body + size_t{start} * 2, size_t{end - start} * 2);
      pcm.append(kGuardFrames * 2, '\0');
      set32(headers, at + 20, newStart);
      set32(headers, at + 24, newStart + (end - start));
      // Loop points keep their distance from the start. For example, start 1000, loopStart 1200
      // and newStart 50 give a loop start of 250.
      set32(headers, at + 28, newStart + (loopStart - start));
      set32(headers, at + 32, newStart + (loopEnd - start));
      continue;
    }
    uint32_t newStart = 0, frames = 0;
    auto seen = decoded.find({start, end});
    if (seen != decoded.end()) {
      newStart = seen->second.first;
      frames = seen->second.second;
    } else {
      // In a compressed record, start and end are byte offsets of the Ogg stream within the old
      // "smpl" body.
      if (end <= start || end > p.smpl.length) {
        *error = from + ": sample \"" + sampleName(rec) + "\" lies outside the sample data";
        return false;
      }
      SampleFile ogg;
      if (!ogg.loadFromMemory(data + p.smpl.body + start, end - start, "ogg", from + " sample \"" + sampleName(rec) + "\"") ||
          !ogg.buffer()) {
        *error = ogg.error().empty() ? from + ": sample \"" + sampleName(rec) + "\" cannot be decoded" : ogg.error();
        return false;
      }
      newStart = static_cast<uint32_t>(pcm.size() / 2);
      frames = static_cast<uint32_t>(ogg.frameCount());
      // Only the first channel is kept, written as little-endian 16-bit frames.
      const int16_t* left = ogg.buffer()->channel<int16_t>(0);
      for (uint32_t f = 0; f < frames; ++f) {
        pcm += static_cast<char>(left[f] & 0xff);
        pcm += static_cast<char>((left[f] >> 8) & 0xff);
      }
      pcm.append(kGuardFrames * 2, '\0');
      decoded[{start, end}] = {newStart, frames};
      // A zero sample rate is filled in from the stream, but only for the header that first
      // decodes it.
      if (le32(rec + 36) == 0) set32(headers, at + 36, static_cast<uint32_t>(ogg.sampleRate()));
    }
    set32(headers, at + 20, newStart);
    set32(headers, at + 24, newStart + frames);
    // Loop points count from the sample's start; keep them inside it.
    set32(headers, at + 28, newStart + std::min(loopStart, frames));
    set32(headers, at + 32, newStart + std::min(loopEnd, frames));
    // Clearing bit 4 makes the rewritten header read as a plain sample.
    set16(headers, at + 44, static_cast<uint16_t>(type & ~kCompressed));
    // Progress is reported only after compressed records; plain records and the terminal record
    // take the earlier continue.
    if (progress) progress(i + 1, total);
  }
  // The check at the start guarantees at least one record, so reading the last 46 bytes stays in
  // range.
  if (sampleName(reinterpret_cast<const unsigned char*>(headers.data()) + headers.size() - kSampleHeaderSize) != "EOS")
    headers += std::string("EOS") + std::string(kSampleHeaderSize - 3, '\0');

  // INFO as it was, but version 2.1: the samples are plain now.
  std::string info;
  for (const Chunk& c : listChunks(data, p.info.body, p.info.body + p.info.length)) {
    std::string body(bytes, c.body, c.length);
    if (c.id == "ifil" && body.size() >= 4) body = std::string("\2\0\1\0", 4);
    info += chunk(c.id, body);
  }
  std::string pdta;
  // Every pdta chunk is copied byte for byte, in its original order, except "shdr", which takes
  // the rewritten headers.
  for (const Chunk& c : p.pdtaChunks) pdta += chunk(c.id, c.id == "shdr" ? headers : std::string(bytes, c.body, c.length));
  const std::string riff = chunk("RIFF", "sfbk" + chunk("LIST", "INFO" + info) +
                                             chunk("LIST", "sdta" + chunk("smpl", pcm)) +
                                             chunk("LIST", "pdta" + pdta));
  std::string writeError;
  // The output is built in full in memory first, so nothing is written when decoding fails.
  if (writeFileAtomically(to, riff, &writeError) != FileWriteStatus::Ok) {
    *error = writeError;
    return false;
  }
  return true;
}

}  // namespace sorvane
