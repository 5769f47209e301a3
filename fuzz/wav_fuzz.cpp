// libFuzzer target for the sample reader: any bytes, read as WAV (and as
// Ogg Vorbis when they start like one), load or fail without a crash, and a
// loaded buffer holds its frames plus the zero guard frames.
// Run: wav_fuzz -max_total_time=60 NEW_DIR fuzz/corpus/wav ../shared/corpora/sfz-tests/samples

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sound/sample_file.h"

// libvorbis and libvorbisfile leak on some malformed streams (the
// allocations are inside the libraries, which free what they can when an open
// fails); that is not ours to fix here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool ogg = size >= 4 && std::memcmp(data, "OggS", 4) == 0;
  sorvane::SampleFile file;
  if (file.loadFromMemory(data, size, ogg ? "ogg" : "wav", "/fuzz/sample")) {
    const sorvane::SampleData* b = file.buffer();
    if (!b || !b->allocated()) std::abort();
    for (int c = 0; c < b->channels(); ++c) {
      for (uint32_t i = 0; i < sorvane::SampleData::kGuardFrames; ++i) {
        if (b->value(c, b->frames() + i) != 0.0f) std::abort();
      }
    }
  }
  return 0;
}
