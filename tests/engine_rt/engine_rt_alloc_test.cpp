// The audio callback never allocates: a counting operator new watches every
// audioOut call while synthesizers play notes (with reverb, a track, the
// guide and interface sounds) and the accompaniment is fed and stretched,
// also across tempo, pitch and block-size changes.
// (Its own test program, so the counting operator new stays private to it.)

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

#include "sound/audio_engine.h"
#include "sound/sfz_sound.h"
#include "sound/sfz_synth.h"

#include "support/alloc_counter.h"

namespace sorvane {
namespace {

using testing_util::AllocationCounter;

namespace fs = std::filesystem;

// Writes a mono 16-bit PCM WAV at 44100 Hz with a 36-byte header before the data size, a byte rate
// of 88200 (44100 * 2) and a block align of 2. A step of 0.0627 radians per frame gives about
// 0.0627*44100/(2π) ≈ 440 Hz at amplitude 9000.
void writeToneWav(const fs::path& path, int frames) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + frames * 2);
  f.write("WAVEfmt ", 8);
  u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
  f.write("data", 4);
  u32(frames * 2);
  for (int i = 0; i < frames; ++i)
    u16(static_cast<uint16_t>(static_cast<int16_t>(9000 * std::sin(0.0627 * i))));
}

// Regions are parsed before their samples are loaded, and the synth is set to the engine's 48000
// Hz before it is handed over.
std::unique_ptr<Synthesizer> makeSynth(const fs::path& sfz, int voices) {
  auto synth = std::make_unique<SFZSynth>(voices);
  auto sound = std::make_unique<SFZSound>(sfz.string());
  sound->loadRegions();
  sound->loadSamples();
  synth->addSound(std::move(sound));
  synth->setCurrentPlaybackSampleRate(48000);
  return synth;
}

TEST(EngineRealtime, AudioOutAllocatesNothing) {
  fs::path dir = fs::temp_directory_path() / "sorvane_engine_rt";
  fs::create_directories(dir);
  writeToneWav(dir / "tone.wav", 44100);
  // The region spans every key and loops from frame 1000 to 40000 inside the 44100-frame tone, so
  // held notes keep sounding for the whole run.
  std::ofstream(dir / "looped.sfz")
      << "<region> sample=tone.wav lokey=0 hikey=127 pitch_keycenter=60 "
         "loop_mode=loop_continuous loop_start=1000 loop_end=40000 ampeg_release=0.2\n";
  // The interface click is a one-shot on key 0 only, matching the noteOn(1, 0, ...) calls below.
  std::ofstream(dir / "clicks.sfz") << "<region> sample=tone.wav key=0 loop_mode=one_shot\n";

  ManualClock clock;
  AudioEngine engine(clock);
  engine.setSynth(AudioEngine::kMainSlot, makeSynth(dir / "looped.sfz", 128));
  engine.setSynth(AudioEngine::kGuideSlot, makeSynth(dir / "looped.sfz", 128));
  engine.setSynth(AudioEngine::trackSlot(3), makeSynth(dir / "looped.sfz", 128));
  engine.setSynth(AudioEngine::kInterfaceSlot, makeSynth(dir / "clicks.sfz", 32));
  engine.setTrackUsed(3, true);
  engine.setSongRunning(true);
  engine.setAudioGuide(true);
  engine.setReverb(true);
  engine.setInstrumentsLoaded(true);
  engine.setSynthsUsable(true);
  // Twenty seconds of constant 0.1 stereo at 44100 Hz, so the accompaniment is still playing after
  // 400 blocks and a rewind.
  DecodedAudio audio;
  audio.sampleRate = 44100;
  audio.sourceChannels = 2;
  audio.frames = 44100 * 20;
  audio.samples.assign(2 * audio.frames, 0.1f);
  engine.accompaniment().loadDecoded(std::move(audio));
  engine.accompaniment().setFeeding(true);

  // Sized for the largest call: 2048 frames of two interleaved channels.
  std::vector<float> block(2 * 2048);
  // This first block runs before counting starts, so anything allocated on a fresh stream's first
  // call is not counted.
  engine.audioOut(block.data(), 512, 2);  // first block of a fresh stream
  long counted = 0;
  // Every tenth block starts notes on keys 48 to 87 in all three looped slots plus a click. Block
  // b%10 == 7 releases the main slot's notes, so voices start and stop throughout the run.
  for (int b = 0; b < 400; ++b) {
    if (b % 10 == 0) {
      for (int slot : {AudioEngine::kMainSlot, AudioEngine::kGuideSlot, AudioEngine::trackSlot(3)})
        engine.synth(slot)->noteOn(1, 48 + b % 40, 0.8f);
      engine.synth(AudioEngine::kInterfaceSlot)->noteOn(1, 0, 0.3f);
    }
    if (b % 10 == 7) engine.synth(AudioEngine::kMainSlot)->allNotesOff(1, true);
    if (b == 100) engine.accompaniment().setTempoRatio(1.3f);
    if (b == 150) engine.accompaniment().setPitchFromTransposition(3);
    if (b == 200) engine.setSplit(true);
    if (b == 250) engine.accompaniment().rewind();
    // The first 300 blocks use 256 frames and the rest use 2048, testing a device block larger
    // than the engine renders at once.
    int frames = b < 300 ? 256 : 2048;  // a larger device block renders in pieces
    // The counter is reset and enabled only around audioOut, so gtest's and the loop's own
    // allocations stay out of the count.
    AllocationCounter::count.store(0);
    AllocationCounter::counting.store(true);
    engine.audioOut(block.data(), frames, 2);
    AllocationCounter::counting.store(false);
    counted += AllocationCounter::count.load();
    if (AllocationCounter::count.load() != 0) ADD_FAILURE() << "block " << b << ": " << AllocationCounter::count.load();
  }
  EXPECT_EQ(counted, 0);
  float peak = 0;
  for (float v : block) peak = std::max(peak, std::fabs(v));
  // The peak is taken over the last block only, which confirms the run produced sound rather than
  // silence.
  EXPECT_GT(peak, 0.0f);  // it really rendered something
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvane
