#include "app/app_song_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>

namespace sorvane {

AppSongRun::AppSongRun(const Clock& clock, AppSound& sound, AppPlay& play, MidiOutput& midiOut, Exercise& exercise,
                       ExerciseSettings& settings, MidiSong& song, Log& log, ScoreArchive& archive,
                       WallClock wallClock)
    : sound_(sound),
      play_(play),
      log_(log),
      exercise_(exercise),
      song_(song),
      archive_(archive),
      wallClock_(std::move(wallClock)),
      host_(sound.engine(), play.noteOutput(), play.routing(), &midiOut,
            SessionCallbacks{[this](int index) { pendingLayout_.store(index); },
                             [this](bool on) { gazePlaying_ = on; },
                             [this] { play_.routing().muted.store(false); },
                             [this](int v) { sound_.setLevel(AppSound::Level::Metronome, v); },
                             [this](const std::string& line) { log_.line(line); }}),
      session_(clock, host_, exercise, settings, song),
      recorder_(session_, play.selector(), play.layout()),
      view_(play.layout(), play.selector()) {
  play_.noteOutput().setRecorder(&recorder_);
}

AppSongRun::~AppSongRun() { play_.noteOutput().setRecorder(nullptr); }

void AppSongRun::songLoaded(const std::string& path, const ExerciseSettings& settings, double songLength) {
  songPath_ = path;
  // Every instrument the song plays sounds through the mixer and, in MIDI OUT
  // mode, is silenced on its own channel by a stop or a panic.
  const std::vector<bool> needed(std::begin(exercise_.instrumentNeeded), std::end(exercise_.instrumentNeeded));
  sound_.setSongInstruments(needed);
  std::vector<int> tracks;
  for (const AccompanimentTrack& t : song_.tracks) tracks.push_back(t.instrument);
  play_.noteOutput().setTrackInstruments(std::move(tracks));
  play_.noteOutput().setUsedByTheSong(needed);
  host_.setSongTiming(settings, songLength);
  session_.exerciseLoaded();
  hasSong_ = true;
  snapshot_ = session_.snapshot();
}

void AppSongRun::freePlay() {
  if (hasSong_ && snapshot_.stopPlay) session_.startStop(false);
  hasSong_ = false;
  sound_.setSongInstruments({});
  play_.noteOutput().setTrackInstruments({});
  play_.noteOutput().setUsedByTheSong({});
}

void AppSongRun::handle(const Command& c) {
  if (!hasSong_) return;
  switch (c.kind) {
    case CommandKind::StopPlay:
      // The MIDI input's request only switches on; keys and dwell toggle.
      session_.startStop(c.value == 1 ? true : !session_.snapshot().stopPlay);
      break;
    case CommandKind::StopSong:
      session_.startStop(false);
      break;
    case CommandKind::TempoStep:
      session_.setTempo(std::clamp(session_.snapshot().tempo + static_cast<float>(c.value), 0.0f, 500.0f));
      break;
    case CommandKind::Seek:
      session_.seek(c.value);
      break;
    case CommandKind::TogglePause:
      session_.setPaused(!session_.snapshot().paused);
      break;
    case CommandKind::SlaveNoteStep:
      session_.slaveStep(c.value);
      break;
    case CommandKind::ProgressStep:
      session_.stepProgress(c.value);
      break;
    case CommandKind::X5Set:
      x5_ = c.value != 0;
      break;
    case CommandKind::JustNew:
      session_.justNew();
      break;
    case CommandKind::UndoNote:
      session_.undo();
      break;
    default:
      break;
  }
  snapshot_ = session_.snapshot();
}

void AppSongRun::update(SessionControls controls, bool visualGuide) {
  controls.freePlay = !hasSong_;
  controls.x5 = x5_;
  host_.setGuideVelocity(sound_.guideVelocity());
  session_.setControls(controls);
  if (snapshot_.visualGuide != visualGuide) session_.setVisualGuide(visualGuide);
  session_.update();
  snapshot_ = session_.snapshot();
  // Note selection and the note entry points read the run's state.
  NoteRouting& routing = play_.routing();
  routing.practiceMode.store(static_cast<int>(snapshot_.mode));
  const SelectionContext& now = play_.selector().context;
  if (now.practiceMode != static_cast<int>(snapshot_.mode) || now.songRunning != snapshot_.playing ||
      now.unscoredNow != snapshot_.unscoredNow) {
    play_.selector().changeContext([&](SelectionContext& c) {
      c.practiceMode = static_cast<int>(snapshot_.mode);
      c.songRunning = snapshot_.playing;
      c.unscoredNow = snapshot_.unscoredNow;
    });
  }
  const int layout = pendingLayout_.exchange(-1);
  if (layout >= 0) play_.setCurrentLayout(layout);
  if (snapshot_.keysVersion != keysVersion_) {
    keysVersion_ = snapshot_.keysVersion;
    play_.setKeyState(snapshot_.keys);
  }
  play_.setGazePlaying(gazePlaying_);
  // A run reached the end of the song: it is scored when anything was played.
  if (snapshot_.endMillis >= 0 && snapshot_.endMillis != recordedEnd_) {
    recordedEnd_ = snapshot_.endMillis;
    if (snapshot_.resultAvailable) recordRun();
  }
}

namespace {

const char* modeName(ExerciseMode m) {
  switch (m) {
    case ExerciseMode::PracticeWithoutRhythm: return "practice";
    case ExerciseMode::MemoryGame: return "memory";
    default: return "rhythm";
  }
}

const char* modeTitle(ExerciseMode m) {
  switch (m) {
    case ExerciseMode::PracticeWithoutRhythm: return "practice without rhythm";
    case ExerciseMode::MemoryGame: return "memory game";
    default: return "play with rhythm";
  }
}

}  // namespace

void AppSongRun::recordRun() {
  const long long when = wallClock_();
  const ScoreResult& r = snapshot_.result;
  ScoreHistoryEntry entry;
  entry.dateTime = isoLocalTime(when);
  entry.mode = modeName(snapshot_.mode);
  entry.accuracy = r.accuracy;
  entry.totalScore = r.totalScore;
  char summary[160];
  std::snprintf(summary, sizeof summary, "%s   %s   %d / %d notes   %d wrong   accuracy %d%%   score %.2f%%",
                entry.dateTime.c_str(), modeTitle(snapshot_.mode), r.matched, r.scorable, r.wrongNotes,
                static_cast<int>(std::trunc(r.accuracy)), static_cast<double>(r.totalScore));
  chart_ = TimingChart{};
  chart_.title = snapshot_.title.empty() ? std::filesystem::path(songPath_).stem().string() : snapshot_.title;
  chart_.subtitle = summary;
  for (const ExerciseNote& n : exercise_.melody) chart_.songEnd = std::max(chart_.songEnd, n.start + n.duration);
  chart_.timings = session_.timings();
  chartEnd_ = snapshot_.endMillis;
  scoreFiles_ = archive_.record(songPath_, chart_, entry, when);
  recorded_ = true;
}

void AppSongRun::draw(Graphics& g, const GuidanceViewState& v) const {
  if (!hasSong_) return;
  if (v.metronomeView == 1) {
    view_.drawMetronome(g, snapshot_, 1);
    view_.drawInformation(g, v);
    return;
  }
  if (v.metronomeView == 2) view_.drawMetronome(g, snapshot_, 2);
  view_.draw(g, snapshot_, v);
  view_.drawCountDown(g, snapshot_);
  view_.drawSummary(g, snapshot_, v);

  view_.drawInformation(g, v);
}

void AppSongRun::drawTimingChart(Graphics& g, int64_t now) const {
  if (!hasSong_ || snapshot_.endMillis < 0 || snapshot_.endMillis != chartEnd_ ||
      now - snapshot_.endMillis >= kSummaryMillis)
    return;
  const float w = static_cast<float>(g.width()), h = static_cast<float>(g.height());
  sorvane::drawTimingChart(g, chart_, 0.15f * w, 0.62f * h, 0.7f * w, 0.35f * h);
}

}  // namespace sorvane
