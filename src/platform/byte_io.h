/*
 * ByteReader keeps a position into a borrowed span, and each getter either consumes exactly its
 * width and advances or returns false with the position unchanged. ByteWriter only ever appends to
 * a vector it owns. Multi-byte values are built byte by byte in a 64-bit accumulator, so results
 * do not depend on the host's byte order.
 */
#pragma once
// Byte primitives for binary formats: little-endian for the settings file,
// big-endian for OSC packets. The reader walks a span and fails instead of
// reading past its end; the writer appends little-endian.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sorvane {

class ByteReader {
 public:
  // The reader does not own the bytes; they must outlive it.
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t remaining() const { return size_ - pos_; }
  size_t position() const { return pos_; }

  bool getBytes(void* out, size_t n) {
    // A refused read leaves pos_ where it was, so the caller can still try a shorter read.
    if (n > remaining()) return false;
    // Skipping the copy when n is zero lets out or an empty span be null.
    if (n > 0) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool getString(std::string* out, size_t n) {
    if (n > remaining()) return false;
    out->assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
  }
  bool getU8(uint8_t* v) { return getBytes(v, 1); }
  bool getI16(int16_t* v) { return getLE(v); }
  bool getI32(int32_t* v) { return getLE(v); }
  bool getI64(int64_t* v) { return getLE(v); }
  bool getF32(float* v) {
    uint32_t bits;
    if (!getLE(&bits)) return false;
    // Copies the bit pattern rather than converting a number, so every float value, -0 included,
    // comes back unchanged.
    std::memcpy(v, &bits, 4);
    return true;
  }
  bool getU32BE(uint32_t* v) { return getBE(v); }
  bool getU64BE(uint64_t* v) { return getBE(v); }
  bool skip(size_t n) {
    if (n > remaining()) return false;
    pos_ += n;
    return true;
  }
  const uint8_t* current() const { return data_ + pos_; }

 private:
  template <typename T>
  bool getBE(T* v) {
    if (sizeof(T) > remaining()) return false;
    uint64_t u = 0;
    // Earlier bytes are shifted up: bytes 00 00 01 02 read as 32 bits give 258.
    for (size_t i = 0; i < sizeof(T); ++i) u = u << 8 | data_[pos_ + i];
    pos_ += sizeof(T);
    *v = static_cast<T>(u);
    return true;
  }
  template <typename T>
  bool getLE(T* v) {
    if (sizeof(T) > remaining()) return false;
    uint64_t u = 0;
    // Byte i lands at bit 8*i: bytes 02 01 read as 16 bits give 258.
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += sizeof(T);
    *v = static_cast<T>(u);
    return true;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class ByteWriter {
 public:
  void putBytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void putU8(uint8_t v) { bytes_.push_back(v); }
  // Signed values go through the unsigned type first, so putLE sees their two's-complement bits.
  void putI16(int16_t v) { putLE(static_cast<uint16_t>(v), 2); }
  void putI32(int32_t v) { putLE(static_cast<uint32_t>(v), 4); }
  void putI64(int64_t v) { putLE(static_cast<uint64_t>(v), 8); }
  void putF32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putLE(bits, 4);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  void putLE(uint64_t u, size_t n) {
    // Lowest byte first: 258 written in 2 bytes gives 02 01.
    for (size_t i = 0; i < n; ++i) bytes_.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  std::vector<uint8_t> bytes_;
};

}  // namespace sorvane
