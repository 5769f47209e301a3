#include "app/app_song_run.h"

#include <algorithm>

namespace sorvane {

AppSongRun::AppSongRun(const Clock& clock, AppSound& sound, AppPlay& play, MidiOutput& midiOut, Exercise& exercise,
                       ExerciseSettings& settings, MidiSong& song, Log& log)
    : play_(play),
      log_(log),
      host_(sound.engine(), play.noteOutput(), play.routing(), &midiOut,
            SessionCallbacks{[this](int index) { pendingLayout_.store(index); },
                             [this](bool on) { gazePlaying_ = on; },
                             [this] { play_.routing().muted.store(false); },
                             {},
                             [this](const std::string& line) { log_.line(line); }}),
      session_(clock, host_, exercise, settings, song),
      recorder_(session_, play.selector(), play.layout()),
      view_(play.layout(), play.selector()) {
  play_.noteOutput().setRecorder(&recorder_);
}

AppSongRun::~AppSongRun() { play_.noteOutput().setRecorder(nullptr); }

void AppSongRun::songLoaded(const ExerciseSettings& settings, double songLength) {
  host_.setSongTiming(settings, songLength);
  session_.exerciseLoaded();
  hasSong_ = true;
  snapshot_ = session_.snapshot();
}

void AppSongRun::freePlay() {
  if (hasSong_ && snapshot_.stopPlay) session_.startStop(false);
  hasSong_ = false;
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
}

void AppSongRun::draw(Graphics& g, const GuidanceViewState& v) const {
  if (!hasSong_) return;
  if (v.metronomeView == 1) {
    view_.drawMetronome(g, snapshot_, 1);
    return;
  }
  view_.draw(g, snapshot_, v);
  view_.drawCountDown(g, snapshot_);
  view_.drawSummary(g, snapshot_, v);
  view_.drawInformation(g, v);
}

}  // namespace sorvane
