// libFuzzer target for the SFZ parser: any bytes parse without a crash,
// and region lookups on the result stay in bounds.
// Run: sfz_fuzz -max_total_time=60 NEW_DIR fuzz/corpus/sfz ../shared/corpora/sfz-tests

#include <cstddef>
#include <cstdint>

#include "sound/sfz_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sorvane::SFZSound sound("/fuzz/dir/instrument.sfz");
  sound.loadRegionsFromText(reinterpret_cast<const char*>(data), size);
  for (int note = 0; note < 128; note += 17) {
    for (auto t : {sorvane::TriggerKind::attack, sorvane::TriggerKind::release}) {
      (void)sound.getRegionFor(note, 100, t);
    }
  }
  return 0;
}
