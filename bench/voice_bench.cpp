// Voice rendering cost in nanoseconds per voice-frame (the counter
// "per_voice_frame", shown in seconds with an SI prefix: 3.1n = 3.1 ns),
// at 1, 16, 128 and 1,024 sounding voices, for the fast path (with the
// widest instruction set this processor has, and with SSE2 alone) and for
// the scalar reference loop.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sound/sfz_synth.h"
#include "sound/sfz_voice_simd.h"

namespace sorvane {
namespace {

constexpr int kBlock = 512;
constexpr int kLayers = 8;  // regions per key: one note starts eight voices

// A 2-second mono 16-bit tone at 44,100 Hz, written once to the temp folder.
std::string sampleFile() {
  static std::string path;
  if (!path.empty()) return path;
  const char* tmp = std::getenv("TMPDIR");
  path = std::string(tmp ? tmp : "/tmp") + "/sorvane_voice_bench.wav";
  const uint32_t frames = 88200;
  std::vector<char> b;
  auto put = [&b](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  put(36 + frames * 2, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(16, 4); put(1, 2); put(1, 2); put(44100, 4); put(88200, 4); put(2, 2); put(16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put(frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    double x = 0.3 * std::sin(2 * M_PI * 261.63 * i / 44100) + 0.1 * std::sin(2 * M_PI * 523.25 * i / 44100);
    put(static_cast<uint16_t>(static_cast<int16_t>(x * 32767)), 2);
  }
  std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
  return path;
}

std::unique_ptr<SFZSynth> makeSynth(int voices) {
  std::string sfz;
  for (int i = 0; i < kLayers; ++i) {
    sfz += "<region> sample=" + sampleFile() + " loop_mode=loop_continuous loop_start=1000 loop_end=80000 pan=" +
           std::to_string(i * 25 - 100) + " tune=" + std::to_string(i * 3) + "\n";
  }
  auto sound = std::make_unique<SFZSound>("/bench.sfz");
  sound->loadRegionsFromText(sfz.data(), sfz.size());
  sound->loadSamples();
  auto synth = std::make_unique<SFZSynth>(voices);
  synth->addSound(std::move(sound));
  synth->setCurrentPlaybackSampleRate(48000.0);
  return synth;
}

// Starts every voice afresh (voices end by themselves after the envelope's
// 100-second decay, which long benchmark runs would reach).
void restart(SFZSynth& synth) {
  synth.allNotesOff(1, false);
  // Voices fill in note order; each note takes up to eight of them.
  for (int n = 0; n < (synth.voiceCount() + kLayers - 1) / kLayers; ++n) synth.noteOn(1, 30 + n % 90, 0.8f);
  synth.processEvents();
}

void renderVoices(benchmark::State& state, bool scalar, VoiceSimd simd = bestVoiceSimd()) {
  setVoiceSimd(simd);
  state.SetLabel(scalar ? "reference" : voiceSimdName(currentVoiceSimd()));
  const int voices = static_cast<int>(state.range(0));
  auto synth = makeSynth(voices);
  restart(*synth);
  int sounding = 0;
  for (int i = 0; i < synth->voiceCount(); ++i) sounding += synth->voice(i)->isFree() ? 0 : 1;
  std::vector<float> left(kBlock), right(kBlock);
  SampleBuffer block(left.data(), right.data(), kBlock);
  int64_t blocks = 0;
  for (auto _ : state) {
    if (++blocks % 4096 == 0) {  // 44 s of audio: well within the decay
      state.PauseTiming();
      restart(*synth);
      state.ResumeTiming();
    }
    block.clear(0, kBlock);
    if (scalar) {
      for (int i = 0; i < synth->voiceCount(); ++i)
        if (!synth->voice(i)->isFree()) synth->sfzVoice(i)->renderScalar(block, 0, kBlock);
    } else {
      synth->renderNextBlock(block, 0, kBlock);
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
  }
  state.counters["voices"] = sounding;
  state.counters["per_voice_frame"] = benchmark::Counter(
      static_cast<double>(sounding) * kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_VoiceRender(benchmark::State& state) { renderVoices(state, false); }
void BM_VoiceRenderSse2(benchmark::State& state) { renderVoices(state, false, VoiceSimd::sse2); }
void BM_VoiceRenderScalarReference(benchmark::State& state) { renderVoices(state, true); }

BENCHMARK(BM_VoiceRender)->Arg(1)->Arg(16)->Arg(128)->Arg(1024);
BENCHMARK(BM_VoiceRenderSse2)->Arg(16)->Arg(128);
BENCHMARK(BM_VoiceRenderScalarReference)->Arg(1)->Arg(16)->Arg(128)->Arg(1024);

}  // namespace
}  // namespace sorvane
