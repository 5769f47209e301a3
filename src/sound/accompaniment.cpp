#include "sound/accompaniment.h"

#include <mpg123.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorvane {

struct Accompaniment::Track {
  ~Track() { delete stretcher.load(); }
  DecodedAudio audio;
  float rateRatio = 1.0f;
  // Replaced whole by a pitch change: SoundTouch allocates when its pitch
  // changes, so a new one is built off the audio thread.
  std::atomic<soundtouch::SoundTouch*> stretcher{nullptr};
  // Audio-thread state.
  uint64_t position = 0;
  double feedCarry = 0.0;  // the fraction of a frame not fed yet
  uint32_t rewindsSeen = 0;
  float appliedTempo = 1.0f;
};

namespace {

// A stretcher for two channels at the output rate, its buffers already grown
// so that the audio thread does not allocate when it starts using it.
std::unique_ptr<soundtouch::SoundTouch> makeStretcher(float rateRatio, float tempo, float pitch) {
  auto st = std::make_unique<soundtouch::SoundTouch>();
  st->setChannels(2);
  st->setSampleRate(Accompaniment::kOutputRate);
  st->setTempo(tempo);
  st->setRate(rateRatio);
  st->setPitchSemiTones(pitch);
  std::vector<float> warm(2 * 4096, 0.0f);
  for (int i = 0; i < 8; ++i) {
    st->putSamples(warm.data(), 4096);
    st->receiveSamples(warm.data(), 4096);
  }
  st->clear();
  return st;
}

// How many output frames a sound spends inside a stretcher made like
// makeStretcher's: tone onsets after silence go through a scratch stretcher
// and the median delay of their arrival is taken (the overlap-add moves each
// one by a few ms).  [main]
double measureLatency(float rateRatio, float tempo, float pitch) {
  constexpr int kRate = Accompaniment::kOutputRate;
  constexpr int kOnsets = 7, kGap = kRate / 4, kFirst = kRate / 2;
  auto st = makeStretcher(rateRatio, tempo, pitch);
  const double ratio = static_cast<double>(tempo) * rateRatio;  // input frames per output frame
  const int inFrames = kFirst + kOnsets * 2 * kGap + kRate;
  std::vector<float> in(2 * static_cast<size_t>(inFrames), 0.0f);
  for (int c = 0; c < kOnsets; ++c) {
    const int start = kFirst + c * 2 * kGap;
    for (int i = 0; i < kGap; ++i) {
      const float v = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / kRate);
      in[2 * static_cast<size_t>(start + i)] = in[2 * static_cast<size_t>(start + i) + 1] = v;
    }
  }
  // Fed and drained as the audio callback does: a block's worth in, a block
  // out, silence while the stretcher has nothing yet.
  constexpr int kBlock = 512;
  std::vector<float> out;
  out.reserve(static_cast<size_t>(inFrames / ratio) + 2 * kBlock);
  std::vector<float> block(2 * kBlock);
  double due = 0.0;
  for (int fed = 0; fed < inFrames;) {
    due += kBlock * ratio;
    const int f = std::min(static_cast<int>(due) - fed, inFrames - fed);
    if (f > 0) st->putSamples(in.data() + 2 * static_cast<size_t>(fed), static_cast<unsigned>(f));
    fed += std::max(f, 0);
    const unsigned got = st->receiveSamples(block.data(), kBlock);
    for (unsigned i = 0; i < got; ++i) out.push_back(block[2 * i]);
    out.insert(out.end(), kBlock - got, 0.0f);
  }
  std::vector<double> delays;
  size_t from = 0;
  for (int c = 0; c < kOnsets; ++c) {
    const double expected = (kFirst + c * 2 * kGap) / ratio;
    // Search from half a gap before the onset's silence-free position.
    size_t i = std::max(from, static_cast<size_t>(std::max(0.0, expected - kGap / ratio / 2)));
    while (i < out.size() && std::fabs(out[i]) < 0.1f) ++i;
    if (i >= out.size()) break;
    delays.push_back(static_cast<double>(i) - expected);
    from = static_cast<size_t>(expected + kGap / ratio * 1.5);
  }
  if (delays.empty()) return 0.0;
  std::sort(delays.begin(), delays.end());
  return std::max(0.0, delays[delays.size() / 2]);
}

struct Mpg123Handle {
  mpg123_handle* h = nullptr;
  ~Mpg123Handle() {
    if (h) {
      mpg123_close(h);
      mpg123_delete(h);
    }
  }
};

// Expands `channels`-interleaved floats to stereo (mono doubled, extra channels dropped).
std::vector<float> toStereo(const std::vector<float>& in, int channels) {
  if (channels == 2) return in;
  size_t frames = in.size() / static_cast<size_t>(channels);
  std::vector<float> out(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const float* f = &in[i * static_cast<size_t>(channels)];
    out[2 * i] = f[0];
    out[2 * i + 1] = channels >= 2 ? f[1] : f[0];
  }
  return out;
}

}  // namespace

bool decodeMp3(const std::string& path, DecodedAudio* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  Mpg123Handle mh;
  int err = MPG123_OK;
  mh.h = mpg123_new(nullptr, &err);
  if (!mh.h) return fail("cannot start the mp3 decoder");
  // Added to the decoder's defaults, which include gapless decoding: without
  // it the encoder's delay (about 25 ms) would lead the song's time.
  mpg123_param(mh.h, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET | MPG123_GAPLESS, 0.0);
  if (mpg123_open(mh.h, path.c_str()) != MPG123_OK) return fail(mpg123_strerror(mh.h));
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(mh.h, &rate, &channels, &encoding) != MPG123_OK)
    return fail("not an mp3 file");
  if (encoding != MPG123_ENC_FLOAT_32 || channels < 1 || rate <= 0)
    return fail("unsupported mp3 format");
  mpg123_format_none(mh.h);
  mpg123_format(mh.h, rate, channels, encoding);

  std::vector<float> interleaved;
  std::vector<unsigned char> chunk(1 << 16);
  for (;;) {
    size_t done = 0;
    int rc = mpg123_read(mh.h, chunk.data(), chunk.size(), &done);
    const float* f = reinterpret_cast<const float*>(chunk.data());
    interleaved.insert(interleaved.end(), f, f + done / sizeof(float));
    if (rc == MPG123_DONE) break;
    if (rc == MPG123_NEW_FORMAT) continue;
    if (rc != MPG123_OK) return fail(mpg123_strerror(mh.h));
  }
  if (interleaved.empty()) return fail("no audio in the file");
  out->sourceChannels = channels;
  out->sampleRate = static_cast<int>(rate);
  out->samples = toStereo(interleaved, channels);
  out->frames = out->samples.size() / 2;
  return true;
}

Accompaniment::Accompaniment(Clock& clock, const CallbackGate& gate) : clock_(clock), gate_(gate) {}

Accompaniment::~Accompaniment() {
  delete track_.exchange(nullptr);
  delete quarterTimes_.exchange(nullptr);
}

bool Accompaniment::load(const std::string& path, std::string* error) {
  unload();
  DecodedAudio audio;
  std::string why;
  if (!decodeMp3(path, &audio, &why)) {
    std::printf("[ofxAudioFile] ERROR loading mp3 file\n%s\n", why.c_str());
    if (error) *error = why;
    return false;
  }
  loadDecoded(std::move(audio));
  return true;
}

void Accompaniment::loadDecoded(DecodedAudio audio) {
  auto t = std::make_unique<Track>();
  t->audio = std::move(audio);
  t->rateRatio = static_cast<float>(t->audio.sampleRate) / kOutputRate;
  t->stretcher.store(makeStretcher(t->rateRatio, 1.0f, pitch_.load()).release());
  t->rewindsSeen = rewindRequests_.load();
  tempoRatio_.store(1.0f);
  latencyOut_.store(measureLatency(t->rateRatio, 1.0f, pitch_.load()));
  endReached_.store(false);
  drift_.store(0);
  jumps_.store(0);
  position_.store(0);
  publish(std::move(t));
}

void Accompaniment::unload() { publish(nullptr); }

void Accompaniment::publish(std::unique_ptr<Track> track) {
  std::unique_ptr<Track> old(track_.exchange(track.release(), std::memory_order_acq_rel));
  if (old) gate_.waitUntilOutside(clock_);
}

void Accompaniment::setQuarterTimes(std::vector<double> times) {
  auto* fresh = new std::vector<double>(std::move(times));
  std::unique_ptr<std::vector<double>> old(quarterTimes_.exchange(fresh));
  if (old) gate_.waitUntilOutside(clock_);
}

void Accompaniment::setPitchFromTransposition(int transposition) {
  int p = transposition % 12;  // keeps the sign of the transposition
  if (p > 6) p -= 12;
  if (p < -6) p += 12;
  if (static_cast<float>(p) == pitch_.load()) return;
  pitch_.store(static_cast<float>(p));
  Track* t = track_.load(std::memory_order_acquire);
  if (!t) return;
  latencyOut_.store(measureLatency(t->rateRatio, tempoRatio_.load(), static_cast<float>(p)));
  auto fresh = makeStretcher(t->rateRatio, tempoRatio_.load(), static_cast<float>(p));
  std::unique_ptr<soundtouch::SoundTouch> old(t->stretcher.exchange(fresh.release()));
  gate_.waitUntilOutside(clock_);
}

void Accompaniment::setTempoRatio(float ratio) {
  if (ratio == tempoRatio_.load()) return;
  if (const Track* t = track_.load(std::memory_order_acquire); t && ratio > 0.0f)
    latencyOut_.store(measureLatency(t->rateRatio, ratio, pitch_.load()));
  tempoRatio_.store(ratio);
}

void Accompaniment::setClockCorrection(bool playingWithRhythm, double songEndPosition) noexcept {
  songEnd_.store(songEndPosition);
  correctionOn_.store(playingWithRhythm);
}

int64_t Accompaniment::driftMs() const noexcept {
  const Track* t = track_.load(std::memory_order_acquire);
  if (!t || t->audio.sampleRate <= 0) return 0;
  return drift_.load() * 1000 / t->audio.sampleRate;
}

void Accompaniment::applyRequests(Track& t) noexcept {
  soundtouch::SoundTouch& st = *t.stretcher.load(std::memory_order_acquire);
  uint32_t rewinds = rewindRequests_.load();
  if (rewinds != t.rewindsSeen) {
    t.rewindsSeen = rewinds;
    t.position = 0;
    t.feedCarry = 0.0;
    st.clear();
    endReached_.store(false);
    position_.store(0);
  }
  // Setting the tempo is cheap and allocation-free; applied to the stretcher
  // in use every block, as a freshly swapped one may carry an older value.
  float tempo = tempoRatio_.load();
  if (tempo > 0.0f) {
    t.appliedTempo = tempo;
    st.setTempo(tempo);
  }
}

// Where the file should be now: the beat-time table at the song position,
// plus the offset of the file's start. What is heard now left the feeding
// position a stretcher latency ago, so the wanted position is compared with
// the heard one; a jump lands the feed that far ahead.
void Accompaniment::correctClock(Track& t) noexcept {
  double song = songPosition_.load();
  if (!correctionOn_.load() || song >= songEnd_.load()) return;
  const std::vector<double>* table = quarterTimes_.load(std::memory_order_acquire);
  double seconds = 0.0;
  if (table && !table->empty()) {
    const std::vector<double>& q = *table;
    auto k = static_cast<int64_t>(song);
    if (song < 0.0) {
      // The count-down before the first quarter runs at the first quarter's pace.
      seconds = q.size() > 1 ? song * (q[1] - q[0]) : 0.0;
    } else if (k + 1 >= static_cast<int64_t>(q.size())) {
      seconds = q.back();
    } else {
      double a = song - static_cast<double>(k);
      seconds = a * q[k + 1] + (1.0 - a) * q[k];
    }
  }
  const double rate = t.audio.sampleRate;
  const double lead = latencyOut_.load() * t.appliedTempo * t.rateRatio;  // frames of the file
  auto wanted = static_cast<int64_t>((offsetMs_.load() / 1000.0 + seconds) * rate + lead);
  if (wanted < 0) wanted = 0;
  int64_t drift = wanted - static_cast<int64_t>(t.position);
  drift_.store(drift);
  if (std::llabs(drift) > static_cast<int64_t>(rate * 0.04)) {
    t.position = static_cast<uint64_t>(wanted);
    t.feedCarry = 0.0;
    jumps_.fetch_add(1, std::memory_order_relaxed);
  }
}

void Accompaniment::feed(Track& t, int n) noexcept {
  if (!feeding_.load() || t.position >= t.audio.frames) return;
  correctClock(t);
  if (t.position >= t.audio.frames) {
    endReached_.store(true);
    position_.store(t.position);
    return;
  }
  // The fraction left over is carried, so the feed keeps the song's pace
  // exactly instead of losing up to a frame each block.
  const double exact = static_cast<double>(n) * t.appliedTempo * t.rateRatio + t.feedCarry;
  auto f = static_cast<int64_t>(exact);
  t.feedCarry = exact - static_cast<double>(f);
  if (t.position + static_cast<uint64_t>(std::max<int64_t>(f, 0)) > t.audio.frames) {
    f = static_cast<int64_t>(t.audio.frames) - static_cast<int64_t>(t.position);
    endReached_.store(true);
  }
  if (f > 0) {
    t.stretcher.load(std::memory_order_acquire)
        ->putSamples(t.audio.samples.data() + 2 * t.position, static_cast<unsigned>(f));
    t.position += static_cast<uint64_t>(f);
  }
  position_.store(t.position);
}

bool Accompaniment::render(float* out, int n) noexcept {
  Track* t = track_.load(std::memory_order_acquire);
  int got = 0;
  if (t) {
    applyRequests(*t);
    feed(*t, n);
    got = static_cast<int>(t->stretcher.load(std::memory_order_acquire)
                               ->receiveSamples(out, static_cast<unsigned>(n)));
  }
  std::fill(out + 2 * got, out + 2 * n, 0.0f);
  return t != nullptr;
}

}  // namespace sorvane
