/*
 * Implements `sorvane render`, which plays an SFZ instrument from a note list or a MIDI file into
 * a WAV file and then reports levels and timing. runRender parses the options and turns the notes
 * or MIDI into Scheduled events sorted by frame. It loads the instrument into an SFZSynth and
 * wraps it in a BlockRenderer, which renders either through an AudioEngine mixer or through the
 * synthesizer alone. renderEvents alternates between applying the events that are due and
 * rendering up to 512 frames. Each block goes through measure into RenderStats for report.
 * instrumentPeak reuses the synthesizer-only path to measure the peak of one note.
 */
#include "cli/render.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cli/arg_numbers.h"
#include "platform/clock.h"
#include "platform/json_writer.h"
#include "songs/midi_file.h"
#include "sound/audio_engine.h"
#include "sound/instrument_catalog.h"
#include "sound/sfz_parser.h"
#include "sound/sfz_synth.h"
#include "sound/wav_writer.h"

namespace sorvane {

namespace {

// The longest render: a note or MIDI event later than this is a mistake (a
// stray digit), not an hour-long piece, and would only fill the disk.
constexpr double kMaxRenderSeconds = 3600.0;

// parseArgs fills these settings: steppers are checked to 0..20 and rate to 8000..384000.
struct Options {
  std::string instrument, midi, notes, out;
  int rate = 48000;
  bool floatOut = false;
  bool json = false;
  bool synthOnly = false;  // skip the mixer: the synthesizer's own output
  bool reverb = false;
  int userStepper = -1;    // "User" stepper; -1: from the instrument's catalog volume
  int masterStepper = 10;  // "Master" stepper at its start value
};

// A note event at an output frame.
struct Scheduled {
  // The frame is seconds times rate, rounded to the nearest frame; for example 1.5 s at 48000 Hz
  // is frame 72000.
  int64_t frame = 0;
  int note = 0;
  int velocity = 0;  // 0 = note off
};

// Summary of one render.
struct RenderStats {
  // frames counts stereo frames, while peak, clipped and nonFinite count single samples from both
  // channels.
  int64_t frames = 0;
  float peak = 0.0f;
  int64_t clipped = 0;
  int64_t nonFinite = 0;
  int maxVoices = 0;
  double wallSeconds = 0.0;
  double cpuSeconds = 0.0;
};

void usage(std::ostream& os) {
  os << "usage: sorvane render --instrument FILE.sfz (--midi FILE.mid | --notes LIST) --out FILE.wav\n"
        "                      [--rate 48000] [--float] [--json]\n"
        "                      [--user 0..20] [--master 0..20] [--reverb] [--synth-only]\n"
        "  LIST is NOTE:START:DURATION:VELOCITY,... with times in seconds, velocity 0..127,\n"
        "  NOTE a MIDI note number or a name such as C4 or f#3.\n"
        "  The sound goes through the program's mixer unless --synth-only is given. The \"User\"\n"
        "  stepper starts where the program puts it when it loads the instrument (its catalog\n"
        "  volume x 10, or 10 when the instrument is in no catalog); \"Master\" starts at 10.\n"
        "  --rate other than 48000 implies --synth-only.\n";
}

// The "User" stepper the program sets when it loads `sfzPath` from its
// catalog: volume x 10. The catalog is the one of the resource folder that
// holds the instrument ("<resource>/Instruments/<file>.sfz"); 10 when the
// file is in no catalog.
int catalogUserStepper(const std::string& sfzPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The canonical form lets this path compare equal to catalog entries however either was written.
  // If the path cannot be resolved, the default of 10 is used.
  fs::path sfz = fs::weakly_canonical(fs::path(sfzPath), ec);
  if (ec) return 10;
  // The nearest "Instruments" folder above the file: shipped instruments and
  // the user's own (one folder each) lie at different depths.
  for (fs::path dir = sfz.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
    if (dir.filename() != "Instruments") continue;
    const std::string resource = dir.parent_path().string() + "/";
    // Only the nearest Instruments folder counts. Without sounds.xml or sounds.txt beside it, the
    // search stops with 10 and does not look further up.
    if (!fs::exists(resource + "sounds.xml", ec) && !fs::exists(resource + "sounds.txt", ec)) return 10;
    InstrumentCatalog catalog;
    // The catalog is loaded with an empty second argument, and its messages go to a callback that
    // discards them.
    catalog.load(resource, "", [](const std::string&) {});
    for (const InstrumentEntry& e : catalog.entries()) {
      fs::path candidate = fs::weakly_canonical(fs::path(resource + "Instruments/" + e.soundfont), ec);
      // Converts volume to a stepper, for example 1.5 gives 15. The result is clamped to the
      // stepper range 0..20.
      if (!ec && candidate == sfz) return std::clamp(static_cast<int>(std::lround(e.volume * 10.0f)), 0, 20);
    }
    return 10;
  }
  return 10;
}

// Returns -1 when rendering should go on, 0 after --help, and 2 for any argument error. Usage goes
// to out for --help and to err otherwise.
int parseArgs(const std::vector<std::string>& args, Options& o, std::ostream& out, std::ostream& err) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // value takes the next argument and moves i past it, so the outer loop does not read it again.
    // It fails when the flag is the last argument.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    bool ok = true;
    if (a == "--help" || a == "-h") {
      usage(out);
      return 0;
    } else if (a == "--instrument") ok = value(o.instrument);
    else if (a == "--midi") ok = value(o.midi);
    else if (a == "--notes") ok = value(o.notes);
    else if (a == "--out") ok = value(o.out);
    else if (a == "--float") o.floatOut = true;
    else if (a == "--json") o.json = true;
    else if (a == "--synth-only") o.synthOnly = true;
    else if (a == "--reverb") o.reverb = true;
    else if (a == "--user" || a == "--master") {
      std::string r;
      int& into = a == "--user" ? o.userStepper : o.masterStepper;
      // A missing, non-numeric or out-of-range stepper gives exit 2 at once, with its own message.
      if (!value(r) || !parseInt(r, into) || into < 0 || into > 20) {
        err << "sorvane render: " << a << " takes a stepper value from 0 to 20\n";
        return 2;
      }
    }
    else if (a == "--rate") {
      std::string r;
      ok = value(r) && parseInt(r, o.rate) && o.rate >= 8000 && o.rate <= 384000;
      if (!ok) {
        err << "sorvane render: --rate takes a sample rate from 8000 to 384000\n";
        return 2;
      }
    } else {
      err << "sorvane render: unknown argument \"" << a << "\"\n";
      usage(err);
      return 2;
    }
    if (!ok) {
      err << "sorvane render: " << a << " needs a value\n";
      return 2;
    }
  }
  // The equality is true when both or neither of --midi and --notes were given, so exactly one is
  // required.
  if (o.instrument.empty() || o.out.empty() || o.midi.empty() == o.notes.empty()) {
    usage(err);
    return 2;
  }
  // An explicit --user overrides the catalog, and the lookup runs only after every argument has
  // been read.
  if (o.userStepper < 0) o.userStepper = catalogUserStepper(o.instrument);
  return -1;
}

// Merges the note events of every track into frame-stamped events. Reader messages go to err
// whether or not loading succeeds. Returns false on a load failure or on a note past the longest
// render.
bool readMidi(const std::string& path, int rate, std::vector<Scheduled>& events, std::ostream& err) {
  MidiFile file;
  bool ok = file.load(path);
  for (const std::string& m : file.messages()) err << m << "\n";
  if (!ok) return false;
  struct Raw {
    uint64_t tick;
    int tempo;  // microseconds per quarter, or -1
    int note;
    int velocity;
  };
  std::vector<Raw> raw;
  for (const MidiTrack& track : file.tracks()) {
    uint64_t tick = 0;
    for (const TrackEvent& te : track.events) {
      tick += te.delta;
      if (!te.event) continue;
      if (te.event->kind() == EventKind::Meta) {
        auto& meta = static_cast<const MetaEvent&>(*te.event);
        // Tempo meta event: three big-endian bytes give microseconds per quarter note. A tempo of
        // zero is skipped.
        if (meta.type == 0x51 && meta.data.size() >= 3) {
          int t = (meta.data[0] << 16) | (meta.data[1] << 8) | meta.data[2];
          if (t > 0) raw.push_back({tick, t, 0, 0});
        }
      } else if (te.event->kind() == EventKind::Midi) {
        auto& me = static_cast<const MidiEvent&>(*te.event);
        // A note-on keeps its velocity, so a note-on with velocity 0 reaches the synthesizer as a
        // note-off too.
        if (me.type() == 0x90) raw.push_back({tick, -1, me.note(), me.velocity()});
        else if (me.type() == 0x80) raw.push_back({tick, -1, me.note(), 0});
      }
    }
  }
  // The stable sort keeps track order at equal ticks, so a tempo in an earlier track at a tick
  // applies before later tracks' notes at that tick.
  std::stable_sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.tick < b.tick; });
  // timeDivision is taken as ticks per quarter note, with 480 used when it is not positive.
  const double division = file.header().timeDivision > 0 ? file.header().timeDivision : 480;
  double seconds = 0.0;
  double secondsPerTick = 0.5 / division;  // 120 beats per minute until a tempo says otherwise
  uint64_t lastTick = 0;
  for (const Raw& r : raw) {
    // Time grows at the tempo in force before this event, so a tempo change affects only later
    // ticks. For example, with a division of 480 at the default 120 BPM, tick 960 is 1.0 s, which
    // is frame 48000 at 48000 Hz.
    seconds += static_cast<double>(r.tick - lastTick) * secondsPerTick;
    lastTick = r.tick;
    if (r.tempo > 0) {
      secondsPerTick = r.tempo / 1e6 / division;
      continue;
    }
    // Only note events are checked against the limit, so a tempo event past it does not fail.
    if (seconds > kMaxRenderSeconds) {
      err << "sorvane render: " << path << ": notes continue after " << kMaxRenderSeconds
          << " s, the longest render\n";
      return false;
    }
    events.push_back({static_cast<int64_t>(std::llround(seconds * rate)), r.note, r.velocity});
  }
  return true;
}

// Each note gives an on at its start and an off at start plus duration, both rounded to frames.
void scheduleNotes(const std::vector<RenderNote>& notes, int rate, std::vector<Scheduled>& events) {
  for (const RenderNote& n : notes) {
    auto at = [rate](double s) { return static_cast<int64_t>(std::llround(s * rate)); };
    events.push_back({at(n.start), n.note, n.velocity});
    events.push_back({at(n.start + n.duration), n.note, 0});
  }
  // At equal frames a note-off goes first so that a repeated note restarts.
  std::stable_sort(events.begin(), events.end(), [](const Scheduled& a, const Scheduled& b) {
    // For example, 60:0:1:100,60:1:1:100 puts an off and an on at the same frame, and the off
    // sorts first.
    return a.frame != b.frame ? a.frame < b.frame : (a.velocity == 0) > (b.velocity == 0);
  });
}

// The peak, clipped and non-finite counts of `count` samples; in vector
// width where the compiler has SSE2, as this runs over every sample rendered.
void measure(const float* out, size_t count, RenderStats& stats) {
  size_t i = 0;
#if defined(__SSE2__)
  // The mask clears the sign bit. A lane counts as finite when its absolute value is at most the
  // largest float; NaN fails every comparison and infinity exceeds that limit, so both count as
  // non-finite.
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 largest = _mm_set1_ps(3.40282347e38f), one = _mm_set1_ps(1.0f);
  __m128 peak = _mm_setzero_ps();
  __m128i clipped = _mm_setzero_si128(), nonFinite = _mm_setzero_si128();
  // The lane counts stay small: the caller hands over one block at a time,
  // and they go into the 64-bit totals at the end.
  for (; i + 4 <= count; i += 4) {
    const __m128 a = _mm_and_ps(_mm_loadu_ps(out + i), absMask);
    const __m128 finite = _mm_cmple_ps(a, largest);
    // Non-finite lanes are zeroed before the max, so they never raise the peak.
    peak = _mm_max_ps(peak, _mm_and_ps(a, finite));
    // Comparison masks are all ones, which is -1 as an integer, so subtracting a mask adds 1 to
    // that lane. For example, a lane holding 1.5 adds 1 to clipped.
    clipped = _mm_sub_epi32(clipped, _mm_castps_si128(_mm_and_ps(_mm_cmpgt_ps(a, one), finite)));
    nonFinite = _mm_sub_epi32(nonFinite, _mm_castps_si128(_mm_andnot_ps(finite, _mm_castsi128_ps(_mm_set1_epi32(-1)))));
  }
  alignas(16) float peaks[4];
  alignas(16) int32_t clips[4], bad[4];
  _mm_store_ps(peaks, peak);
  _mm_store_si128(reinterpret_cast<__m128i*>(clips), clipped);
  _mm_store_si128(reinterpret_cast<__m128i*>(bad), nonFinite);
  // The four lanes are folded into the running totals, which keeps the peak across earlier calls.
  for (int k = 0; k < 4; ++k) {
    stats.peak = std::max(stats.peak, peaks[k]);
    stats.clipped += clips[k];
    stats.nonFinite += bad[k];
  }
#endif
  // Handles the last count mod 4 samples, or all of them without SSE2, using the same rules.
  for (; i < count; ++i) {
    float s = out[i];
    if (!std::isfinite(s)) {
      ++stats.nonFinite;
      continue;
    }
    float a = std::fabs(s);
    stats.peak = std::max(stats.peak, a);
    if (a > 1.0f) ++stats.clipped;
  }
}

// Renders the events through one synthesizer into the writer, interleaved
// stereo. Rendering stops when every voice has ended after the last event
// (or 30 s after it, for instruments that sustain).
// Renders `n` frames of interleaved stereo into `out` (zeroed first), either
// through the mixer or through the synthesizer alone.
class BlockRenderer {
 public:
  // synth_ is taken before the unique_ptr is moved, so it stays usable whichever owner ends up
  // holding the synthesizer.
  BlockRenderer(std::unique_ptr<SFZSynth> synth, const Options& o) : synth_(synth.get()) {
    if (o.synthOnly) {
      own_ = std::move(synth);
      return;
    }
    // The engine gets its steppers and reverb from the options, and is marked as having loaded,
    // usable synthesizers before any block is rendered.
    engine_ = std::make_unique<AudioEngine>(clock_);
    engine_->setUserStepper(o.userStepper);
    engine_->setMasterStepper(o.masterStepper);
    engine_->setReverb(o.reverb);
    engine_->setSynth(AudioEngine::kMainSlot, std::move(synth));
    engine_->setInstrumentsLoaded(true);
    engine_->setSynthsUsable(true);
  }
  // On the synthesizer-only path, n must not exceed kMax, because left_ and right_ hold 512
  // frames.
  void render(float* out, int n) {
    if (engine_) {
      engine_->renderOffline(out, n, n);
      return;
    }
    std::fill(left_, left_ + n, 0.0f);
    std::fill(right_, right_ + n, 0.0f);
    // The synthesizer renders into two separate channel arrays, which are then interleaved as L, R
    // pairs into out.
    SampleBuffer block(left_, right_, static_cast<uint32_t>(n));
    synth_->renderNextBlock(block, 0, n);
    for (int i = 0; i < n; ++i) {
      out[2 * i] = left_[i];
      out[2 * i + 1] = right_[i];
    }
  }
  SFZSynth& synth() { return *synth_; }

 private:
  static constexpr int kMax = 512;
  // clock_ is declared before engine_, so it is built first and destroyed after the engine that
  // was constructed with it.
  ManualClock clock_;
  SFZSynth* synth_;  // owned by own_ or by the engine
  std::unique_ptr<SFZSynth> own_;
  std::unique_ptr<AudioEngine> engine_;
  float left_[kMax] = {};
  float right_[kMax] = {};
};

// Returns false on the first failed write. On a normal end, stats.frames holds every frame
// written.
bool renderEvents(BlockRenderer& renderer, const std::vector<Scheduled>& events, int rate, WavFileWriter& writer,
                  RenderStats& stats) {
  constexpr int kBlock = 512;
  SFZSynth& synth = renderer.synth();
  std::vector<float> out(2 * kBlock);
  const int64_t lastEvent = events.empty() ? 0 : events.back().frame;
  // The hard end is 30 s after the last event; for example, a last event at frame 96000 at 48000
  // Hz gives 1536000.
  const int64_t hardEnd = lastEvent + static_cast<int64_t>(rate) * 30;
  size_t next = 0;
  int64_t frame = 0;
  while (frame < hardEnd) {
    // After this loop the next event lies strictly after the current frame, so n below is at least
    // 1.
    while (next < events.size() && events[next].frame <= frame) {
      const Scheduled& e = events[next++];
      // Velocity is scaled to 0..1, for example 100 becomes about 0.787.
      if (e.velocity > 0) synth.noteOn(1, e.note, static_cast<float>(e.velocity) / 127.0f);
      else synth.noteOff(1, e.note, true);
    }
    int64_t until = frame + kBlock;
    // Cutting the block at the next event puts that event on its exact frame. For example, at
    // frame 1000 with the next event at 1200, n is 200 rather than 512.
    if (next < events.size()) until = std::min(until, events[next].frame);
    int n = static_cast<int>(until - frame);
    renderer.render(out.data(), n);
    stats.maxVoices = std::max(stats.maxVoices, synth.activeVoices());
    measure(out.data(), 2 * static_cast<size_t>(n), stats);
    if (!writer.write(out.data(), 2 * static_cast<size_t>(n))) return false;
    frame = until;
    // Rendering stops early once all events are applied, the last one has passed, and no voice is
    // sounding.
    if (next >= events.size() && frame > lastEvent && synth.activeVoices() == 0) break;
  }
  stats.frames = frame;
  return true;
}

void report(const Options& o, const RenderStats& s, std::ostream& out) {
  double seconds = static_cast<double>(s.frames) / o.rate;
  // A silent render gives minus infinity, and a peak of 0.5 gives about -6.0 dBFS.
  double peakDb = s.peak > 0 ? 20.0 * std::log10(s.peak) : -INFINITY;
  if (o.json) {
    JsonWriter w(out);
    w.beginObject();
    w.field("out", o.out);
    w.field("sampleRate", o.rate);
    w.field("frames", static_cast<int64_t>(s.frames));
    w.field("seconds", seconds);
    w.field("renderSeconds", s.wallSeconds);
    w.field("cpuSeconds", s.cpuSeconds);
    w.field("peak", static_cast<double>(s.peak));
    w.field("clippedSamples", static_cast<int64_t>(s.clipped));
    w.field("nonFiniteSamples", static_cast<int64_t>(s.nonFinite));
    w.field("maxVoices", s.maxVoices);
    w.field("mixer", !o.synthOnly);
    w.endObject();
    out << "\n";
    return;
  }
  char line[256];
  std::snprintf(line, sizeof line, "rendered %.2f s of audio in %.3f s (%.1fx real time, %.3f s CPU)\n",
                seconds, s.wallSeconds, s.wallSeconds > 0 ? seconds / s.wallSeconds : 0.0, s.cpuSeconds);
  out << line;
  std::snprintf(line, sizeof line, "peak %.4f (%.1f dBFS), %lld clipped, %lld not finite, most voices at once: %d\n",
                s.peak, peakDb, static_cast<long long>(s.clipped), static_cast<long long>(s.nonFinite),
                s.maxVoices);
  out << line;
  out << "through " << (o.synthOnly ? "the synthesizer alone" : "the mixer") << "; wrote " << o.out << " (" << o.rate << " Hz, stereo, " << (o.floatOut ? "32-bit float" : "16-bit")
      << ")\n";
}

}  // namespace

// A note name as SFZ writes it: a letter A..G, an optional '#' or 'b', an
// octave from -1 to 9.
static bool isNoteName(const std::string& t) {
  // For example, "f#3" and "Bb-1" pass, while "C10" and "H4" fail.
  if (t.empty() || std::string("ABCDEFGabcdefg").find(t[0]) == std::string::npos) return false;
  size_t i = 1;
  if (i < t.size() && (t[i] == '#' || t[i] == 'b')) ++i;
  std::string octave = t.substr(i);
  return octave == "-1" || (octave.size() == 1 && octave[0] >= '0' && octave[0] <= '9');
}

// Splits on commas, then each item on colons. Empty items are skipped, so a trailing comma is
// allowed. The first bad item sets error and returns false, and an empty list fails too.
bool parseRenderNotes(const std::string& text, std::vector<RenderNote>& notes, std::string& error) {
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    // Past the last comma, at moves beyond the end, so the final item is read once and the loop
    // then ends.
    at = comma == std::string::npos ? text.size() + 1 : comma + 1;
    if (item.empty()) continue;
    std::vector<std::string> f;
    for (size_t p = 0;;) {
      size_t c = item.find(':', p);
      f.push_back(item.substr(p, c == std::string::npos ? std::string::npos : c - p));
      if (c == std::string::npos) break;
      p = c + 1;
    }
    RenderNote n;
    // A note number is tried first. Otherwise a four-field item must hold a note name, which
    // sfzNoteValue converts.
    bool numeric = !f.empty() && parseInt(f[0], n.note);
    if (!numeric && f.size() == 4 && !isNoteName(f[0])) {
      error = "unknown note \"" + f[0] + "\" in \"" + item + "\" (a MIDI note 0..127, or a name such as C4, f#3, Bb2)";
      return false;
    }
    if (!numeric && f.size() == 4) n.note = sfzNoteValue(f[0]);
    bool nameOk = numeric || (!f.empty() && !f[0].empty() && std::isalpha(static_cast<unsigned char>(f[0][0])));
    if (f.size() != 4 || !nameOk || !parseDouble(f[1], n.start) || !parseDouble(f[2], n.duration) ||
        !parseInt(f[3], n.velocity)) {
      error = "bad note \"" + item + "\" (expected NOTE:START:DURATION:VELOCITY)";
      return false;
    }
    // The range check applies to named notes as well as numbered ones.
    if (n.note < 0 || n.note > 127 || n.velocity < 0 || n.velocity > 127 || n.start < 0 || n.duration < 0) {
      error = "note \"" + item + "\" out of range (note 0..127, velocity 0..127, times not negative)";
      return false;
    }
    // For example, start 3599 with duration 2 ends at 3601 and is rejected.
    if (n.start + n.duration > kMaxRenderSeconds) {
      error = "note \"" + item + "\" ends after 3600 s, the longest render";
      return false;
    }
    notes.push_back(n);
  }
  if (notes.empty()) {
    error = "no notes given";
    return false;
  }
  return true;
}

// Exits with 2 for argument and note-list errors, 1 for file, instrument or writing failures, and
// 0 after a render.
int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o;
  int status = parseArgs(args, o, out, err);
  if (status >= 0) return status;

  std::vector<Scheduled> events;
  if (!o.notes.empty()) {
    std::vector<RenderNote> notes;
    std::string error;
    if (!parseRenderNotes(o.notes, notes, error)) {
      err << "sorvane render: --notes: " << error << "\n";
      return 2;
    }
    scheduleNotes(notes, o.rate, events);
  } else if (!readMidi(o.midi, o.rate, events, err)) {
    return 1;
  }

  auto sound = std::make_unique<SFZSound>(o.instrument);
  sound->loadRegions();
  sound->loadSamples();
  // Load errors are printed but do not stop the render; only a sound with no regions or no loaded
  // sample buffer does.
  for (const std::string& e : sound->errors()) err << sound->path() << ": " << e << "\n";
  if (sound->regions().empty()) {
    err << "sorvane render: " << sound->path() << ": no regions to play\n";
    return 1;
  }
  const auto& samples = sound->samples();
  if (std::none_of(samples.begin(), samples.end(), [](const auto& s) { return s.second->buffer() != nullptr; })) {
    err << "sorvane render: " << sound->path() << ": no sample of the instrument could be loaded\n";
    return 1;
  }
  auto synth = std::make_unique<SFZSynth>(128);
  synth->addSound(std::move(sound));
  synth->setCurrentPlaybackSampleRate(o.rate);
  // The mixer runs at its one rate.
  if (o.rate != AudioEngine::kSampleRate) o.synthOnly = true;
  BlockRenderer renderer(std::move(synth), o);

  WavFileWriter writer;
  if (!writer.open(o.out, 2, o.rate, o.floatOut ? WavEncoding::float32 : WavEncoding::pcm16)) {
    err << "sorvane render: " << writer.error() << "\n";
    return 1;
  }
  RenderStats stats;
  SteadyClock clock;
  // CPU time comes from std::clock and wall time from SteadyClock, and both cover the render and
  // the close.
  std::clock_t cpu0 = std::clock();
  bool ok = renderEvents(renderer, events, o.rate, writer, stats);
  // close() is called before && is evaluated, so the file is closed even after a failed render.
  ok = writer.close() && ok;
  stats.cpuSeconds = static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
  stats.wallSeconds = clock.seconds();
  if (!ok) {
    err << "sorvane render: " << writer.error() << "\n";
    return 1;
  }
  report(o, stats, out);
  return 0;
}

// Returns the peak of one held note rendered by the synthesizer alone at the engine's rate, or 0
// when there are no regions. No note-off is sent, and the length is rounded up to whole 512-frame
// blocks.
float instrumentPeak(const std::string& sfzPath, int note, int velocity, double seconds) {
  auto sound = std::make_unique<SFZSound>(sfzPath);
  sound->loadRegions();
  sound->loadSamples();
  if (sound->regions().empty()) return 0.0f;
  auto synth = std::make_unique<SFZSynth>(8);
  synth->addSound(std::move(sound));
  synth->setCurrentPlaybackSampleRate(AudioEngine::kSampleRate);
  Options o;
  o.synthOnly = true;
  BlockRenderer renderer(std::move(synth), o);
  renderer.synth().noteOn(1, note, static_cast<float>(velocity) / 127.0f);
  RenderStats stats;
  std::vector<float> out(2 * 512);
  for (int64_t frame = 0; frame < static_cast<int64_t>(seconds * AudioEngine::kSampleRate); frame += 512) {
    renderer.render(out.data(), 512);
    measure(out.data(), out.size(), stats);
  }
  return stats.peak;
}

}  // namespace sorvane
