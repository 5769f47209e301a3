// Replays every fuzz target's seed corpus (fuzz/corpus/NAME) and the inputs
// fuzzing found faults with (tests/data/fuzz/NAME) through the target itself,
// so each finding stays a regression test, also in the sanitizer builds.
// A target reports a broken property by aborting, which fails this program.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Each target's entry points under a name of its own.
#define LLVMFuzzerInitialize fuzzInitializeExerciseXml
// Each included target defines the same libFuzzer entry points, so each is renamed just before its
// include and undefined after it, letting them all link into one program; the initializer is
// renamed only around the exercise_xml include.
#define LLVMFuzzerTestOneInput fuzzExerciseXml
#include "../../fuzz/exercise_xml_fuzz.cpp"
#undef LLVMFuzzerInitialize
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzCatalog
#include "../../fuzz/catalog_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzChords
#include "../../fuzz/chords_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzExerciseTxt
#include "../../fuzz/exercise_txt_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzHistory
#include "../../fuzz/history_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzMidi
#include "../../fuzz/midi_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzPersistedSettings
#include "../../fuzz/persisted_settings_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzScales
#include "../../fuzz/scales_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzPlayScript
#include "../../fuzz/play_script_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzSfz
#include "../../fuzz/sfz_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzTextSettings
#include "../../fuzz/text_settings_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzWav
#include "../../fuzz/wav_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzOsc
#include "../../fuzz/osc_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput fuzzSoundFontPresets
#include "../../fuzz/soundfont_presets_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

namespace fs = std::filesystem;

struct Target {
  // Must equal both the NAME in NAME_fuzz.cpp and the corpus and findings directory names.
  const char* name;  // NAME_fuzz.cpp
  int (*one)(const uint8_t*, size_t);
};

// Order does not matter; EveryFuzzTargetIsReplayed checks that each NAME_fuzz.cpp has an entry
// here.
const Target kTargets[] = {
    {"catalog", fuzzCatalog},         {"chords", fuzzChords},
    {"exercise_txt", fuzzExerciseTxt},    {"exercise_xml", fuzzExerciseXml},
    {"history", fuzzHistory},         {"midi", fuzzMidi},
    {"persisted_settings", fuzzPersistedSettings}, {"play_script", fuzzPlayScript},
    {"scales", fuzzScales},           {"sfz", fuzzSfz},
    {"text_settings", fuzzTextSettings}, {"wav", fuzzWav},
    {"osc", fuzzOsc},                 {"soundfont_presets", fuzzSoundFontPresets},
};

TEST(FuzzReplay, EveryTargetHasSeedsAndTakesThemAndItsFindings) {
  // Called once, with null arguments, before any input reaches a target; the other targets get no
  // initialization call.
  fuzzInitializeExerciseXml(nullptr, nullptr);
  for (const Target& t : kTargets) {
    SCOPED_TRACE(t.name);
    int files = 0;
    // Seeds come from the source tree and findings from the test data folder; either may be
    // missing.
    for (const fs::path& dir : {fs::path(SORVANE_SOURCE_DIR "/fuzz/corpus") / t.name,
                               fs::path(SORVANE_TEST_DATA "/fuzz") / t.name}) {
      if (!fs::is_directory(dir)) continue;
      for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        // Reads the whole file as raw bytes; an empty file is passed with size 0.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().string());
        // Entry points return 0 on each input by libFuzzer convention; anything else, or an abort,
        // fails the test.
        EXPECT_EQ(t.one(bytes.data(), bytes.size()), 0);
        ++files;
      }
    }
    // A target with neither seeds nor findings fails here, so a misnamed or empty directory cannot
    // pass unnoticed.
    EXPECT_GT(files, 0);
  }
}

// A target left out of the table above would leave its findings unreplayed.
TEST(FuzzReplay, EveryFuzzTargetIsReplayed) {
  for (const auto& entry : fs::directory_iterator(SORVANE_SOURCE_DIR "/fuzz")) {
    const std::string file = entry.path().filename().string();
    const std::string suffix = "_fuzz.cpp";
    // Skips names shorter than or equal to the suffix, which would give an empty target name;
    // "midi_fuzz.cpp" gives "midi".
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    const std::string name = file.substr(0, file.size() - suffix.size());
    bool listed = false;
    for (const Target& t : kTargets) listed = listed || name == t.name;
    EXPECT_TRUE(listed) << file;
  }
}

}  // namespace
