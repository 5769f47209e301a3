// A song's layers as a listener meets them: whole runs of `sorvane play`
// (in process) on small songs written here, with the take analysed (level
// per bar, onset times, pitch) and the report's notes read for their
// channels. Each layer (MIDI accompaniment, metronome, guide, mp3) must
// sound at its time and fall silent when its level is 0.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_probe.h"
#include "app/headless_runner.h"
#include "midi/note_output.h"
#include "platform/clock.h"
#include "platform/shell_command.h"
#include "songs/midi_bytes.h"
#include "sound/wav_writer.h"
#include "support/fake_graphics.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- fixtures

struct SongNote {
  double start, length;  // quarters
  int pitch;
};

// A track of `notes` at 480 ticks a quarter (offs before ons at one tick),
// with its name and, when `bpm` is set, its tempo.
test::TrackBytes track(const std::string& name, const std::vector<SongNote>& notes, double bpm = 0) {
  test::TrackBytes t;
  t.name(0, name);
  if (bpm > 0) t.tempo(0, static_cast<uint32_t>(60000000.0 / bpm));
  struct Ev {
    uint32_t tick;
    bool on;
    int pitch;
  };
  std::vector<Ev> evs;
  for (const SongNote& n : notes) {
    evs.push_back({static_cast<uint32_t>(std::lround(n.start * 480)), true, n.pitch});
    evs.push_back({static_cast<uint32_t>(std::lround((n.start + n.length) * 480)), false, n.pitch});
  }
  std::stable_sort(evs.begin(), evs.end(),
                   [](const Ev& a, const Ev& b) { return a.tick != b.tick ? a.tick < b.tick : !a.on && b.on; });
  uint32_t last = 0;
  for (const Ev& e : evs) {
    e.on ? t.on(e.tick - last, e.pitch) : t.off(e.tick - last, e.pitch);
    last = e.tick;
  }
  return t;
}

void writeBytes(const fs::path& path, const test::Bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

constexpr double kTempo = 120;  // the songs' own tempo: half a second a quarter
constexpr int kCountDown = 4;

// Eight melody quarters (C major up the scale); accompaniment in bars 1 and 3.
std::vector<SongNote> melody() {
  const int pitches[] = {60, 62, 64, 65, 67, 69, 71, 72};
  std::vector<SongNote> m;
  for (int i = 0; i < 8; ++i) m.push_back({double(i), 1.0, pitches[i]});
  return m;
}
const std::vector<double> kAccompanimentQuarters = {0, 1, 2, 3, 8, 9, 10, 11};

struct SongFiles {
  std::string midiTracks;  // accompaniment track instrument, "" for none
  bool metronome = false;
  bool mp3 = false;
  float adaptTempo = 0;
};

// Writes song.mid and song.xml into `dir`; returns the exercise's path.
std::string writeSong(const fs::path& dir, const SongFiles& s) {
  std::vector<SongNote> acc;
  for (double q : kAccompanimentQuarters) acc.push_back({q, 0.5, 48});
  writeBytes(dir / "song.mid", s.midiTracks.empty()
                                   ? test::smf(1, 480, {track("eye", melody(), kTempo)})
                                   : test::smf(1, 480, {track("eye", melody(), kTempo), track(s.midiTracks, acc)}));
  std::ofstream x(dir / "song.xml");
  x << "<song><midiFile>song.mid</midiFile><title>Layers</title><tempo>" << kTempo << "</tempo><countDown>"
    << kCountDown << "</countDown><tonality>C</tonality>";
  if (s.adaptTempo > 0) x << "<adaptMidiTempo>" << s.adaptTempo << "</adaptMidiTempo>";
  // Drumset (catalog index 10) at the first quarter of each four.
  if (s.metronome) x << "<metronome><length>4</length><loop><note>11,37,0.25,100,1</note></loop></metronome>";
  if (s.mp3) x << "<mp3File>tones.mp3</mp3File><mp3OffsetMS>0</mp3OffsetMS>";
  x << "</song>";
  return (dir / "song.xml").string();
}

constexpr double kToneHz = 440.0;
constexpr double kBurstSeconds = 0.08;

// The recording: a 440 Hz burst on every quarter from the second one on, at
// the song's own tempo, encoded by lame. False when lame cannot run.
bool writeTonesMp3(const fs::path& dir) {
  const int rate = 44100;
  std::vector<float> mono(static_cast<size_t>(rate * 12), 0.0f);
  for (int q = 1; q < 22; ++q) {
    const auto start = static_cast<size_t>(q * 60.0 / kTempo * rate);
    for (size_t i = 0; i < static_cast<size_t>(kBurstSeconds * rate) && start + i < mono.size(); ++i)
      mono[start + i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * kToneHz * double(i) / rate));
  }
  std::string error;
  const std::string wav = (dir / "tones.wav").string();
  if (!writeWavFile(wav, mono, 1, rate, WavEncoding::pcm16, error)) return false;
  SteadyClock clock;
  ProgramRun run;
  run.argv = {"lame", "--quiet", "-b", "192", wav, (dir / "tones.mp3").string()};
  const ShellResult r = runProgram(run, clock);
  return r.started && r.exitStatus == 0 && fs::exists(dir / "tones.mp3");
}

// ---------------------------------------------------------------- analysis

double rms(const std::vector<float>& take, int rate, double from, double to) {
  const auto a = static_cast<size_t>(std::max(0.0, from) * rate);
  const auto b = std::min(take.size() / 2, static_cast<size_t>(to * rate));
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(take[2 * i]) * take[2 * i] + double(take[2 * i + 1]) * take[2 * i + 1];
  return b > a ? std::sqrt(sum / double(2 * (b - a))) : 0.0;
}

// The onset nearest `expected` (seconds): the first sample from 30 ms before
// to 60 ms after it that reaches a fifth of the window's peak; NaN in a
// silent window.
double onsetNear(const std::vector<float>& take, int rate, double expected) {
  const auto a = static_cast<size_t>(std::max(0.0, expected - 0.03) * rate);
  const auto b = std::min(take.size() / 2, static_cast<size_t>((expected + 0.06) * rate));
  float peak = 0;
  for (size_t i = a; i < b; ++i) peak = std::max(peak, std::fabs(take[2 * i]) + std::fabs(take[2 * i + 1]));
  if (peak < 1e-4f) return NAN;
  for (size_t i = a; i < b; ++i)
    if (std::fabs(take[2 * i]) + std::fabs(take[2 * i + 1]) >= 0.2f * peak) return double(i) / rate;
  return NAN;
}

double energyAt(const std::vector<float>& take, int rate, double hz, double from, double to) {
  const auto a = static_cast<size_t>(from * rate);
  const auto b = std::min(take.size() / 2, static_cast<size_t>(to * rate));
  const double c = 2 * std::cos(2 * M_PI * hz / rate);
  double s1 = 0, s2 = 0;
  for (size_t i = a; i < b; ++i) {
    const double s0 = take[2 * i] + take[2 * i + 1] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// ---------------------------------------------------------------- runs

class SongSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorvane_song_sound_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "user");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A rhythm run of the song from time 0, with the keys pressed first (Alt
  // shortcuts: "H" guide off, "p"/"o"/"i" accompaniment, metronome, help down).
  // A run of `song` in `mode` ("": loaded, not started) on the shipped resources.
  PlayRun songRun(const std::string& song, const std::string& mode = "rhythm") const {
    PlayRun r;
    r.folders.resource = std::string(SORVANE_RESOURCE_DIR) + "/";
    r.folders.user = (dir_ / "user").string() + "/";
    r.exercise = song;
    r.mode = mode;
    return r;
  }
  PlayReport run(const std::string& song, const std::vector<std::pair<std::string, int>>& keys, double seconds) {
    PlayRun r = songRun(song);
    int64_t t = 0;
    for (const auto& [key, times] : keys) {
      for (int i = 0; i < times; ++i) {
        ScriptEvent e;
        e.tMs = t++;
        e.kind = ScriptEventKind::Key;
        e.key = key[0];
        e.alt = true;
        r.script.push_back(e);
      }
    }
    ScriptEvent end;
    end.tMs = static_cast<int64_t>(seconds * 1000);
    end.kind = ScriptEventKind::End;
    r.script.push_back(end);
    HeadlessGraphics g(1366, 768);
    return runHeadless(r, g, {});
  }
  // Seconds of the take at which the song reaches `quarter` (the run starts at 0).
  static double at(double quarter, double tempo = kTempo) { return (kCountDown + quarter) * 60.0 / tempo; }

  fs::path dir_;
};

const std::pair<std::string, int> kGuideOff{"H", 1};
const std::pair<std::string, int> kAccompanimentOff{"p", 3};  // 3 -> 0
const std::pair<std::string, int> kMetronomeOff{"o", 10};
const std::pair<std::string, int> kHelpOff{"i", 10};

// Each layer alone: it sounds where the song has it, at its time, and its
// level at 0 leaves the take silent.
TEST_F(SongSoundTest, EachLayerSoundsAtItsTimesAndLevelZeroSilencesIt) {
  const std::string song = writeSong(dir_, {"Piano", true, false, 0});
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, int>> keys;
    std::vector<double> onsets;  // quarters where this layer alone starts a sound
    std::vector<double> quiet;   // quarters (a whole quarter each) where it is silent
  } cases[] = {
      {"accompaniment", {kGuideOff, kMetronomeOff}, kAccompanimentQuarters, {5, 6, 7}},
      {"metronome", {kGuideOff, kAccompanimentOff}, {0, 4, 8}, {1.5, 2.5, 5.5, 9.5}},
      {"nothing", {kGuideOff, kAccompanimentOff, kMetronomeOff}, {}, {-2, 0, 1, 4, 8, 9}},
      {"guide at Help 0", {kAccompanimentOff, kMetronomeOff, kHelpOff}, {}, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlayReport r = run(song, c.keys, at(13));
    const int rate = r.takeRate;
    for (double q : c.onsets) {
      SCOPED_TRACE(q);
      const double onset = onsetNear(r.take, rate, at(q));
      ASSERT_FALSE(std::isnan(onset)) << "silent where the song has a sound";
      EXPECT_NEAR(onset, at(q), 0.010);
    }
    for (double q : c.quiet) {
      SCOPED_TRACE(q);
      EXPECT_LT(rms(r.take, rate, at(q) + 0.05, at(q + 1) - 0.05), 1e-4);
    }
  }
}

// The guide plays the melody on the guide instrument: each note's pitch
// sounds in its quarter (the guide follows the frame step, a frame late at
// most), at the velocity of the Help level.
TEST_F(SongSoundTest, GuidePlaysTheMelodyAtTheHelpLevel) {
  const std::string song = writeSong(dir_, {"Piano", true, false, 0});
  const PlayReport full = run(song, {kAccompanimentOff, kMetronomeOff}, at(9));
  const PlayReport half = run(song, {kAccompanimentOff, kMetronomeOff, {"i", 5}}, at(9));
  const std::vector<SongNote> m = melody();
  for (size_t i = 0; i < m.size(); ++i) {
    SCOPED_TRACE(i);
    const double q = m[i].start, hz = 440.0 * std::pow(2.0, (m[i].pitch - 69) / 12.0);
    const double during = energyAt(full.take, full.takeRate, hz, at(q) + 0.05, at(q + 1));
    const double before = energyAt(full.take, full.takeRate, hz, at(q) - 0.45, at(q) - 0.05);
    EXPECT_GT(during, 4 * before);
  }
  std::vector<int> velocities[2];
  for (int k = 0; k < 2; ++k) {
    for (const PlayReport::Note& n : (k ? half : full).notes) {
      if (!n.on || n.source != kGuideNote) continue;
      velocities[k].push_back(n.velocity);
      const double t = n.tMs / 1000.0;
      const double q = std::round(t * kTempo / 60.0) - kCountDown;
      EXPECT_NEAR(t, at(q) + 1.0 / 60, 1.0 / 60 + 0.002) << "guide note " << n.note;
    }
  }
  // The guide instrument's catalog volume (1.0) sets Help to 10 at load.
  EXPECT_EQ(velocities[0], std::vector<int>(8, 127));
  EXPECT_EQ(velocities[1], std::vector<int>(8, 63));
  EXPECT_LT(rms(half.take, half.takeRate, at(0), at(8)), 0.8 * rms(full.take, full.takeRate, at(0), at(8)));
}

// The accompaniment's velocity follows its level (the MIDI file's own
// velocities are not used), so a higher level is louder.
TEST_F(SongSoundTest, AccompanimentLevelSetsItsLoudness) {
  const std::string song = writeSong(dir_, {"Piano", false, false, 0});
  const PlayReport soft = run(song, {kGuideOff, {"p", 2}}, at(4));  // level 1
  const PlayReport loud = run(song, {kGuideOff, {"0", 5}}, at(4));  // level 8
  const double a = rms(soft.take, soft.takeRate, at(0), at(4)), b = rms(loud.take, loud.takeRate, at(0), at(4));
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 2 * a);
}

// In MIDI OUT mode every instrument keeps its own channel (catalog index + 1):
// the accompaniment's Flute, the metronome's Drumset and the guide's
// Vibraphone; a stop silences each channel in use.
TEST_F(SongSoundTest, MidiOutPutsEachInstrumentOnItsOwnChannel) {
  const std::string song = writeSong(dir_, {"Flute", true, false, 0});
  PlayRun r = songRun(song);
  r.midiOut = true;
  HeadlessGraphics g(1366, 768);
  HeadlessSession session(r, g);
  session.advanceTo(static_cast<int64_t>(at(9) * 1000));
  std::map<int, std::set<int>> notesByChannel;  // channel -> notes switched on
  for (const PlayReport::Note& n : session.finish().notes)
    if (n.on) notesByChannel[n.channel].insert(n.note);
  EXPECT_EQ(notesByChannel[2], std::set<int>({48}));                      // Flute, index 1
  EXPECT_EQ(notesByChannel[11], std::set<int>({37}));                     // Drumset, index 10
  EXPECT_EQ(notesByChannel[14], std::set<int>({60, 62, 64, 65, 67, 69, 71, 72}));  // Vibraphone, the guide

  // The stop at exit silences every channel the song used, not only channel 1.
  std::set<int> silenced;
  for (const std::vector<uint8_t>& m : session.midiOut().sent)
    if (m.size() == 3 && (m[0] & 0xF0) == 0x80 && m[1] == 127) silenced.insert((m[0] & 0x0F) + 1);
  for (int channel : {1, 2, 11, 14}) EXPECT_TRUE(silenced.count(channel)) << channel;
}

// With MIDI OUT off the notes go to the sampler, yet a song's markers go out
// on the MIDI port: start (112), recording start (115) and stop (116).
TEST_F(SongSoundTest, SongMarkersGoOutWithMidiOutOff) {
  const std::string song = writeSong(dir_, {"Piano", false, false, 0});
  HeadlessGraphics g(1366, 768);
  HeadlessSession session(songRun(song), g);
  session.advanceTo(static_cast<int64_t>(at(1) * 1000));
  Command stop;
  stop.kind = CommandKind::StopSong;
  session.app().dispatch(stop);
  std::vector<int> markers;
  for (const std::vector<uint8_t>& m : session.midiOut().sent)
    if (m.size() == 3 && m[0] == 0xB0) markers.push_back(m[1]);
  EXPECT_EQ(markers, std::vector<int>({112, 115, 116}));
  bool notes = false;
  for (const std::vector<uint8_t>& m : session.midiOut().sent) notes = notes || (m[0] & 0xF0) == 0x90;
  EXPECT_FALSE(notes) << "the notes stay in the sampler";
}

// A song whose MIDI file has a drum track lowers the Metronome level to 2
// when it loads; the volume page shows it.
TEST_F(SongSoundTest, DrumTrackSetsTheMetronomeLevel) {
  const std::string song = writeSong(dir_, {"Drumset", true, false, 0});
  PlayRun r = songRun(song, "");
  HeadlessGraphics g(1366, 768);
  HeadlessSession session(r, g);
  session.advanceTo(100);
  EXPECT_EQ(AppProbe(session.app()).mainScreen().volumePage.metronome.value, 2);
}

// MIDI OUT switched on and off again: the song's track instruments are
// loaded again with the player's and the guide's, so the accompaniment sounds.
TEST_F(SongSoundTest, MidiOutOffBringsTheTrackInstrumentsBack) {
  const std::string song = writeSong(dir_, {"Piano", false, false, 0});
  PlayRun r = songRun(song);
  HeadlessGraphics g(1366, 768);
  HeadlessSession session(r, g);
  for (auto [kind, value] : {std::pair{CommandKind::ToggleAudioGuide, 0}, {CommandKind::MidiOutSet, 1},
                             {CommandKind::MidiOutSet, 0}}) {
    Command c;
    c.kind = kind;
    c.value = value;
    session.app().dispatch(c);
  }
  session.advanceTo(static_cast<int64_t>(at(4) * 1000));
  const PlayReport& report = session.finish();
  for (double q : {0.0, 1.0, 2.0, 3.0}) EXPECT_NEAR(onsetNear(report.take, report.takeRate, at(q)), at(q), 0.010) << q;
}

// Choosing an instrument while a song is loaded moves the song by octaves
// into its range: a low melody on the Flute (60..96) goes up an octave, and
// the guide and the expected notes follow.
TEST_F(SongSoundTest, ChoosingAnInstrumentFitsTheSongIntoItsRange) {
  std::vector<SongNote> low = melody();
  for (SongNote& n : low) n.pitch -= 12;
  writeBytes(dir_ / "low.mid", test::smf(1, 480, {track("eye", low, kTempo)}));
  std::ofstream(dir_ / "low.xml") << "<song><midiFile>low.mid</midiFile><tempo>120</tempo><tonality>C</tonality></song>";
  PlayRun r = songRun((dir_ / "low.xml").string());
  HeadlessGraphics g(1366, 768);
  HeadlessSession session(r, g);
  ASSERT_EQ(session.app().parameters().record.transpose, 0);
  Command flute;
  flute.kind = CommandKind::SelectInstrument;
  flute.value = 1;
  session.app().dispatch(flute);
  EXPECT_EQ(session.app().parameters().record.transpose, 12);
  session.advanceTo(static_cast<int64_t>(at(3) * 1000));
  std::vector<int> guide;
  for (const PlayReport::Note& n : session.finish().notes)
    if (n.on && n.source == kGuideNote) guide.push_back(n.note);
  EXPECT_EQ(guide, std::vector<int>({60, 62, 64}));
}

// Every shipped song, as a new user plays it with the audio guide off: each
// bar of its first four in which the song clock plays a note, and every bar
// while a recording plays, is heard.
TEST_F(SongSoundTest, ShippedSongsSoundWithoutTheGuide) {
  std::vector<fs::path> songs;
  for (const auto& e : fs::recursive_directory_iterator(std::string(SORVANE_RESOURCE_DIR) + "/catalog")) {
    const std::string ext = e.path().extension().string();
    if (ext == ".xml" || ext == ".csv") songs.push_back(e.path());
  }
  ASSERT_GE(songs.size(), 10u);
  for (const fs::path& path : songs) {
    SCOPED_TRACE(path.filename().string());
    PlayRun r = songRun(path.string());
    HeadlessGraphics g(1366, 768);
    HeadlessSession session(r, g);
    Command guideOff;
    guideOff.kind = CommandKind::ToggleAudioGuide;
    session.app().dispatch(guideOff);
    const double tempo = AppProbe(session.app()).songRun().snapshot().tempo;
    const int countDown = AppProbe(session.app()).songRun().snapshot().countDownLength;
    const bool recording = fs::exists(path.parent_path() / (path.stem().string() + ".mp3")) ||
                           AppProbe(session.app()).sound().engine().accompaniment().loaded();
    const double bar = 4 * 60.0 / tempo, zero = countDown * 60.0 / tempo;
    session.advanceTo(static_cast<int64_t>((zero + 4 * bar) * 1000));
    const PlayReport& report = session.finish();
    int heardBars = 0;
    for (int b = 0; b < 4; ++b) {
      const double from = zero + b * bar, to = from + bar;
      bool played = recording && b > 0;
      for (const PlayReport::Note& n : report.notes)
        played = played || (n.on && n.source == kSongNote && n.tMs >= from * 1000 && n.tMs < to * 1000);
      if (!played) continue;
      ++heardBars;
      EXPECT_GT(rms(report.take, report.takeRate, from, to), 1e-3) << "bar " << b + 1;
    }
    EXPECT_GT(heardBars, 0) << "nothing but the melody plays";
  }
}

class Mp3SongTest : public SongSoundTest {
 protected:
  void SetUp() override {
    SongSoundTest::SetUp();
    if (!writeTonesMp3(dir_)) GTEST_SKIP() << "lame could not encode the test recording";
  }
  // The onsets of the recording's bursts in the take, each within 10 ms of
  // its quarter on the clock, at `tempo`.
  static void expectInStep(const PlayReport& r, double tempo, double lastQuarter) {
    for (double q = 2; q <= lastQuarter; ++q) {
      SCOPED_TRACE(q);
      const double onset = onsetNear(r.take, r.takeRate, at(q, tempo));
      ASSERT_FALSE(std::isnan(onset));
      EXPECT_NEAR(onset, at(q, tempo), 0.010);
    }
  }
};

TEST_F(Mp3SongTest, RecordingStaysWithTheClockAtTheSongsTempoAndAnAdaptedOne) {
  const std::string own = writeSong(dir_, {"", false, true, 0});
  expectInStep(run(own, {kGuideOff}, at(14)), kTempo, 12);
  // adaptMidiTempo: the run plays at 150 and the recording is stretched to
  // it, so after the start the clock never has to pull it along.
  const std::string adapted = writeSong(dir_, {"", false, true, 150});
  HeadlessGraphics g(1366, 768);
  HeadlessSession session(songRun(adapted), g);
  Command guideOff;
  guideOff.kind = CommandKind::ToggleAudioGuide;
  session.app().dispatch(guideOff);
  session.advanceTo(static_cast<int64_t>(at(14, 150) * 1000));
  EXPECT_LE(AppProbe(session.app()).sound().engine().accompaniment().jumps(), 1u) << "only the start lands it";
  expectInStep(session.finish(), 150, 12);
}

// Transposed twice by Alt+5 after loading, the recording sounds two
// semitones higher, and stays in step.
TEST_F(Mp3SongTest, TranspositionAfterLoadingRepitchesTheRecording) {
  const std::string song = writeSong(dir_, {"", false, true, 0});
  const PlayReport r = run(song, {kGuideOff, {"5", 2}}, at(10));
  const double up = kToneHz * std::pow(2.0, 2.0 / 12), same = kToneHz;
  double atUp = 0, atSame = 0;
  for (double q = 2; q <= 8; ++q) {
    atUp += energyAt(r.take, r.takeRate, up, at(q), at(q) + kBurstSeconds);
    atSame += energyAt(r.take, r.takeRate, same, at(q), at(q) + kBurstSeconds);
  }
  EXPECT_GT(atUp, 10 * atSame);
  expectInStep(r, kTempo, 8);
}

// The debug overlay (Alt+D) shows the measured drift of the recording from
// the clock, within 10 ms once it plays, and the mixer's gain follower.
TEST_F(Mp3SongTest, OverlayShowsTheRecordingsDriftAndTheFollower) {
  class LastFrame final : public RecordingGraphics {
   public:
    LastFrame() : RecordingGraphics(1366, 768) {}
    void beginFrame(int, int) override { calls.clear(); }
    // The number after `label` in any text of the frame; NaN when none shows it.
    double after(const std::string& label) const {
      for (const std::string& t : texts())
        if (size_t at = t.find(label); at != std::string::npos) return std::atof(t.c_str() + at + label.size());
      return NAN;
    }
  } frame;
  HeadlessSession session(songRun(writeSong(dir_, {"", false, true, 0})), frame);
  for (CommandKind kind : {CommandKind::ToggleAudioGuide, CommandKind::ToggleDebugInfo}) {
    Command c;
    c.kind = kind;
    session.app().dispatch(c);
  }
  session.advanceTo(static_cast<int64_t>(at(6) * 1000));
  const double drift = frame.after("mp3 drift: ");
  ASSERT_FALSE(std::isnan(drift)) << "the overlay shows the drift";
  EXPECT_LE(std::fabs(drift), 10.0);
  EXPECT_EQ(frame.after("limiter: "), 100.0);  // quiet: the follower stays at 1
}

// The recording's level: Accompaniment 0 silences it.
TEST_F(Mp3SongTest, AccompanimentZeroSilencesTheRecording) {
  const std::string song = writeSong(dir_, {"", false, true, 0});
  const PlayReport r = run(song, {kGuideOff, kAccompanimentOff}, at(8));
  EXPECT_LT(rms(r.take, r.takeRate, at(0), at(8)), 1e-5);
}

}  // namespace
}  // namespace sorvane
