// Cost of one audio callback of 512 frames: the mixer alone (reverb on,
// accompaniment stretched), and with N looping voices sounding on the
// user's synthesizer. Reported per callback; real time is 10.7 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "sound/audio_engine.h"
#include "sound/sfz_sound.h"
#include "sound/sfz_synth.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Writes a one-second, 48 kHz, mono, 16-bit sine WAV and an SFZ that loops it, into a temp folder,
// and returns the SFZ path.
fs::path makeInstrument() {
  fs::path dir = fs::temp_directory_path() / "sorvane_engine_bench";
  fs::create_directories(dir);
  const int frames = 48000;
  std::ofstream f(dir / "tone.wav", std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  // The RIFF size counts the 36 header bytes after it plus the data: 36 + 96000 = 96036.
  u32(36 + frames * 2);
  f.write("WAVEfmt ", 8);
  // The fmt chunk is 16 bytes: PCM, one channel, 48000 Hz, 96000 bytes per second, 2-byte frames,
  // 16 bits.
  u32(16), u16(1), u16(1), u32(48000), u32(96000), u16(2), u16(16);
  f.write("data", 4);
  u32(frames * 2);
  for (int i = 0; i < frames; ++i)
    u16(static_cast<uint16_t>(static_cast<int16_t>(3000 * std::sin(0.0576 * i))));
  f.close();
  // Continuous looping between frames 100 and 47000 keeps each held note sounding for the whole
  // run.
  std::ofstream(dir / "tone.sfz") << "<region> sample=tone.wav pitch_keycenter=60 "
                                     "loop_mode=loop_continuous loop_start=100 loop_end=47000\n";
  return dir / "tone.sfz";
}

void BM_EngineCallback(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  ManualClock clock;
  AudioEngine engine(clock);
  // At least one voice, so the synth is still valid for Arg(0).
  auto synth = std::make_unique<SFZSynth>(std::max(voices, 1));
  auto sound = std::make_unique<SFZSound>(makeInstrument().string());
  sound->loadRegions();
  sound->loadSamples();
  synth->addSound(std::move(sound));
  synth->setCurrentPlaybackSampleRate(48000);
  // Kept before ownership moves to the engine, for the note-ons and the voice count below.
  Synthesizer* s = synth.get();
  engine.setSynth(AudioEngine::kMainSlot, std::move(synth));
  engine.setReverb(true);
  engine.setInstrumentsLoaded(true);
  engine.setSynthsUsable(true);
  DecodedAudio audio;
  audio.sampleRate = 44100;
  audio.sourceChannels = 2;
  audio.frames = 44100 * 600;
  audio.samples.assign(2 * audio.frames, 0.01f);
  engine.accompaniment().loadDecoded(std::move(audio));
  engine.accompaniment().setFeeding(true);
  // On channel 1, notes 20 to 119, then they wrap, so with 128 voices some notes repeat.
  for (int v = 0; v < voices; ++v) s->noteOn(1, 20 + v % 100, 0.5f);
  std::vector<float> block(2 * 512);
  for (auto _ : state) {
    engine.audioOut(block.data(), 512, 2);
    benchmark::DoNotOptimize(block.data());
  }
  // The voices still sounding at the end, which can differ from the requested count.
  state.counters["voices"] = s->activeVoices();
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_EngineCallback)->Arg(0)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sorvane
