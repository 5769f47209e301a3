// Gaze to sound: a tracker sample arrives at the connector's seam, the
// background thread's poll filters it and runs note selection, note output
// sends the note to the sampler, and the engine renders blocks until the
// first non-zero output sample.
//
// The benchmark time is the CPU cost of one gaze-to-sound pass (poll,
// selection, note output, and the rendered blocks). The counters give the
// latency in the engine's own time:
//   samples_to_note   tracker samples on the key until the note started (the filter's share)
//   frames_to_sound   frames from the start of the first block rendered after
//                     the note-on to the first non-zero sample
//   worst_case_ms     1 ms polling + one block of waiting for the callback +
//                     frames_to_sound; target: at most one block + 1 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gaze/eyex_runtime.h"
#include "gaze/gaze_host.h"
#include "gaze/gaze_input.h"
#include "gaze/intelligaze_runtime.h"
#include "instrument/note_layout.h"
#include "instrument/note_selection.h"
#include "midi/note_output.h"
#include "platform/clock.h"
#include "sound/sample_buffer.h"
#include "sound/sfz_sound.h"
#include "sound/sfz_synth.h"
#include "settings/scales_file.h"

using namespace sorvane;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 256;
constexpr int kWidth = 1000, kHeight = 800;

// An IntelliGaze server that accepts everything and hands its raw-data
// callback to the benchmark, which plays the tracker.
class BenchIntelliGaze : public IntelliGazeRuntime {
 public:
  MutexProbe createMutex(const std::string&) override { return MutexProbe::AlreadyExisted; }
  void closeMutex() override {}
  int32_t coInitialize() override { return 0; }
  void coUninitialize() override {}
  int32_t coCreateInstance(const std::string&) override { return 0; }
  int32_t oleRun() override { return 0; }
  int32_t queryInterface(const std::string&) override { return 0; }
  void releaseUnknown() override {}
  void releaseApi() override {}
  int open(const std::string&, const std::string&, int, const std::string&, int) override { return 0; }
  int close() override { return 0; }
  int showStatusWindow(unsigned, unsigned, unsigned, int) override { return 0; }
  int hideStatusWindow() override { return 0; }
  int dataStreaming(int) override { return 0; }
  int setRawDataCallback(IntelliGazeRawDataCallback cb, int) override {
    callback = std::move(cb);
    return 0;
  }
  int startCalibration(int, int) override { return 0; }

  // One raw record with a gaze point in screen pixels.
  void deliver(double x, double y) {
    std::vector<uint8_t> record(IntelliGazeConnector::kMinRecordSize, 0);
    ++stamp;
    std::memcpy(record.data() + IntelliGazeConnector::kStampOffset, &stamp, sizeof stamp);
    std::memcpy(record.data() + IntelliGazeConnector::kGazeXOffset, &x, sizeof x);
    std::memcpy(record.data() + IntelliGazeConnector::kGazeYOffset, &y, sizeof y);
    if (callback) callback(record.data(), record.size());
  }

  IntelliGazeRawDataCallback callback;
  int32_t stamp = 0;
};

class SynthSlot : public SynthTarget {
 public:
  explicit SynthSlot(SFZSynth& s) : synth(s) {}
  void noteOn(int ch, int note, float v) override { synth.noteOn(ch, note, v); }
  void noteOff(int ch, int note, bool tail) override { synth.noteOff(ch, note, tail); }
  void allNotesOff(int ch, bool tail) override { synth.allNotesOff(ch, tail); }
  void controller(int ch, int n, int v) override { synth.controller(ch, n, v); }
  SFZSynth& synth;
};

struct Host : GazeHost {
  bool windowActive() const override { return true; }
  bool interfaceSuspended() const override { return false; }
  bool startupComplete() const override { return true; }
  bool noteSelectionEnabled() const override { return true; }
  void selectNotes() override {
    const GazePoint p = gaze->gazePoint();
    selector->selectNotes(p.x, p.y);
  }
  WindowRect window() const override { return WindowRect{0, 0, kWidth, kHeight}; }
  int screenWidth() const override { return kWidth; }
  int screenHeight() const override { return kHeight; }
  float frameRate() const override { return 30; }
  void setFrameRate(int) override {}
  GazeInput* gaze = nullptr;
  NoteSelector* selector = nullptr;
};

// Starts off zero phase, so that the first rendered frame of a note is not zero.
void writeSineInstrument(const std::string& dir) {
  const int frames = kRate;  // one second
  std::vector<int16_t> pcm(frames);
  for (int i = 0; i < frames; ++i) pcm[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 261.63 * i / kRate + 0.5));
  auto put32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream wav(dir + "/sine.wav", std::ios::binary);
  wav.write("RIFF", 4);
  put32(wav, 36 + frames * 2);
  wav.write("WAVEfmt ", 8);
  put32(wav, 16);
  put16(wav, 1);
  put16(wav, 1);
  put32(wav, kRate);
  put32(wav, kRate * 2);
  put16(wav, 2);
  put16(wav, 16);
  wav.write("data", 4);
  put32(wav, frames * 2);
  wav.write(reinterpret_cast<const char*>(pcm.data()), frames * 2);
  std::ofstream(dir + "/sine.sfz") << "<region> sample=sine.wav lokey=0 hikey=127 pitch_keycenter=60\n";
}

struct Rig {
  Rig() {
    char tmpl[] = "/tmp/sorvane_gaze_bench_XXXXXX";
    dir = mkdtemp(tmpl) ? std::string(tmpl) : std::string("/tmp");
    writeSineInstrument(dir);
    auto sound = std::make_unique<SFZSound>(dir + "/sine.sfz");
    sound->loadRegions();
    sound->loadSamples();
    synth.addSound(std::move(sound));
    synth.setCurrentPlaybackSampleRate(kRate);
    layout.resetFreePlay(majorScale(), 4, 12, 0);
    layout.computeGeometry(kWidth, kHeight);
    output.setMainSynth(&slot);
    host.gaze = &gaze;
    host.selector = &selector;
    gaze.resetSources();
    gaze.connectTracker();
  }
  ~Rig() {
    std::remove((dir + "/sine.wav").c_str());
    std::remove((dir + "/sine.sfz").c_str());
    std::remove(dir.c_str());
  }
  static std::vector<int> majorScale() { return expandOffsets({0, 2, 4, 5, 7, 9, 11}); }
  // One tracker sample at 90 Hz, then the background thread's poll.
  void sample(Point p) {
    clock.advanceMicros(11111);
    tracker.deliver(p.x, p.y);
    gaze.pollGaze();
  }
  // Renders blocks until a non-zero sample; the frame index of it, or -1.
  int framesToSound(int maxBlocks) {
    for (int b = 0; b < maxBlocks; ++b) {
      block.clear(0, kBlock);
      synth.renderNextBlock(block, 0, kBlock);
      const float* l = block.channel(0);
      for (int i = 0; i < kBlock; ++i) {
        if (l[i] != 0.0f) return b * kBlock + i;
      }
    }
    return -1;
  }
  void silence() {
    sample(Point{5, 5});
    synth.allNotesOff(1, false);
    framesToSound(2);
  }

  std::string dir;
  ManualClock clock;
  SFZSynth synth{32};
  SynthSlot slot{synth};
  NoteRouting routing;
  NoteOutput output{clock, routing};
  NoteLayout layout;
  NoteSelector selector{clock, layout, output};
  BenchIntelliGaze tracker;
  std::unique_ptr<EyeXRuntime> eyeX = makePlatformEyeXRuntime();
  Host host;
  GazeInput gaze{clock, host, *eyeX, tracker, [](const std::string&) {}};
  std::vector<float> left = std::vector<float>(kBlock);
  std::vector<float> right = std::vector<float>(kBlock);
  SampleBuffer block{left.data(), right.data(), kBlock};
};

void BM_GazeToSound(benchmark::State& state) {
  Rig rig;
  rig.sample(Point{5, 5});  // the first sample only teaches the stamp
  int frames = -1, samples = 0, key = 1;
  for (auto _ : state) {
    state.PauseTiming();
    rig.silence();
    rig.silence();  // let the filter settle outside the ring
    key = key % 12 + 1;
    const Point p = rig.layout.keyPoint(key);
    state.ResumeTiming();
    samples = 0;
    while (rig.synth.activeVoices() == 0 && samples < 20) {
      rig.sample(p);
      ++samples;
      frames = rig.framesToSound(1);
      if (frames >= 0) break;
    }
    if (frames < 0) frames = rig.framesToSound(8);
    benchmark::DoNotOptimize(frames);
  }
  if (frames < 0) {
    state.SkipWithError("no sound after the gaze reached a key");
    return;
  }
  state.counters["samples_to_note"] = samples;
  state.counters["frames_to_sound"] = frames;
  state.counters["worst_case_ms"] = 1.0 + (kBlock + frames) * 1000.0 / kRate;
  state.counters["target_ms"] = 1.0 + kBlock * 1000.0 / kRate;
}
BENCHMARK(BM_GazeToSound)->Unit(benchmark::kMicrosecond);

}  // namespace
