/*
 * Connects a loaded song's session to the rest of the application. handle() loads a song or
 * returns to free play and passes everything else to request(), which acts at once through run()
 * with a song loaded and otherwise queues up to 16 commands that a successful load replays. Every
 * frame update() pushes the controls into the session, takes its snapshot and copies the run's
 * mode, keys and layout to AppPlay, recording a scored run once per end. snapshot_ is the cached
 * copy read by blockPlay, showNoteButtons and the drawing, refreshed after every run() and
 * update().
 */
#include "app/app_song_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>

namespace sorvane {

// The layout callback only stores into the atomic pendingLayout_, which update() applies later;
// host_ is declared before session_, so it exists when the session is built on it.
AppSongRun::AppSongRun(const Clock& clock, Peers peers, MidiOutput& midiOut, Log& log, ScoreArchive& archive,
                       WallClock wallClock, std::function<void()> chosen)
    : peers_(peers),
      sound_(peers.sound),
      play_(peers.play),
      chosen_(std::move(chosen)),
      log_(log),
      exercise_(peers.songs.loader().exercise()),
      song_(peers.songs.loader().song()),
      archive_(archive),
      wallClock_(std::move(wallClock)),
      host_(sound_.engine(), play_.noteOutput(), play_.routing(), &midiOut,
            SessionCallbacks{[this](int index) { pendingLayout_.store(index); },
                             [this](bool on) { gazePlaying_ = on; },
                             [this] { play_.routing().muted.store(false); },
                             [this](int v) { sound_.setLevel(AppSound::Level::Metronome, v); },
                             [this](const std::string& line) { log_.line(line); }}),
      session_(clock, host_, peers.songs.loader().exercise(), peers.songs.loader().settings(),
               peers.songs.loader().song()),
      recorder_(session_, play_.selector(), play_.layout()),
      view_(play_.layout(), play_.selector()) {
  // From here the player's notes reach the session; the destructor clears this so the note output
  // keeps no pointer to a destroyed recorder.
  play_.noteOutput().setRecorder(&recorder_);
}

AppSongRun::~AppSongRun() { play_.noteOutput().setRecorder(nullptr); }

void AppSongRun::handle(const Command& c) {
  switch (c.kind) {
    case CommandKind::LoadSong:
      loadSong(c.text);
      // chosen_ runs even when loadSong fell back to free play after a failed load.
      if (chosen_) chosen_();
      return;
    case CommandKind::PlayFree:
      playFree();
      if (chosen_) chosen_();
      return;
    case CommandKind::Seek:
      // In slave mode the arrows step through the song's notes instead of seeking.
      if (c.source == CommandSource::Key && peers_.modes.slaveMode) {
        // Any positive value steps one note forward and zero or less one back: a Seek of +8
        // becomes a step of +1.
        request(Command{CommandKind::SlaveNoteStep, c.value > 0 ? 1 : -1, c.source, {}});
        return;
      }
      request(c);
      return;
    default:
      request(c);
      return;
  }
}

// With a song loaded a request acts at once; during free play it is kept (not
// dropped) until a song is chosen; only the latest few are worth keeping.
void AppSongRun::request(const Command& c) {
  if (hasSong_) {
    // The catalog's current song is loaded again from its path.
    if (c.kind == CommandKind::ReloadExercise) {
      const std::string path = peers_.songs.loadedSong();
      loadSong(path);
      return;
    }
    run(c);
    return;
  }
  // When the queue is full the oldest entry is dropped: after 20 requests in free play the last 16
  // remain, in order.
  constexpr size_t kKeep = 16;
  if (pending_.size() == kKeep) pending_.erase(pending_.begin());
  pending_.push_back(c);
}

void AppSongRun::loadSong(const std::string& path) {
  LoadedSong song;
  AppSongs& songs = peers_.songs;
  if (!songs.loadSong(path, peers_.ui, &song)) {
    // A failed load returns to free play, so requests queue again.
    freePlay();
    return;
  }
  // The song sets the transposition (fitted to the instrument by octaves) and,
  // from its MIDI file, the metronome's level (lower under a drum track).
  peers_.keyboard.setTranspose(song.keyboard.transpose);
  if (song.metronomeVolume >= 0) sound_.setLevel(AppSound::Level::Metronome, song.metronomeVolume);
  songLoaded(path, songs.loader().settings(), song.songLength);
  // The guide lead never exceeds the song's shortest note.
  const float shortest = exercise_.shortestNote;
  float& lead = peers_.modes.visualHelpSpeed;
  // Example: a lead of 0.5 with a shortest note of 0.25 becomes 0.25; a shortest of 0.01 gives the
  // floor 1/64; a shortest of 0 leaves the lead as it is.
  if (shortest > 0) lead = std::max(1.0f / 64, std::min(lead, shortest));
  // Requests made during free play act now that there is a song, as remote
  // presses do.
  std::vector<Command> waiting;
  // Swapping empties pending_ before the replay; run() never queues, so each old request acts
  // once, in the order it came.
  waiting.swap(pending_);
  for (const Command& c : waiting) run(c);
}

void AppSongRun::playFree() {
  freePlay();
  peers_.songs.playFree();
}

void AppSongRun::selectMode(ExerciseMode mode) {
  session_.selectMode(mode);
}

void AppSongRun::showNoteButtons(bool offered) {
  // Without a song the buttons get PlayWithRhythm and no unscored flag, whatever snapshot_ still
  // holds from the last song.
  play_.setNoteButtonState(hasSong_ ? snapshot_.mode : ExerciseMode::PlayWithRhythm,
                           hasSong_ && snapshot_.unscoredNow, offered);
}

void AppSongRun::blockPlay(bool pageOpen) {
  const SongSnapshot& run = snapshot_;
  // waitingForStart holds only for a loaded song with rhythm that is not running (stopPlay false)
  // and not paused.
  play_.blockPlay(pageOpen, hasSong_ && run.paused,
                  hasSong_ && run.mode == ExerciseMode::PlayWithRhythm && !run.stopPlay && !run.paused);
}

float AppSongRun::shortestNote() const { return hasSong_ ? exercise_.shortestNote : 1.0f; }

SessionControls AppSongRun::sessionControls() const {
  SessionControls c;
  c.metronomeVolume = sound_.level(AppSound::Level::Metronome);
  c.accompanimentVolume = sound_.level(AppSound::Level::Accompaniment);
  c.midiOut = play_.routing().midiOut.load();
  c.metronomeToMidi = peers_.modes.metronomeToMidi;
  c.transpose = play_.layout().params.transpose;
  // notesPerStep stays within 1 to 15 whatever the record holds; playWithRobot counts only when
  // the setting is exactly 1.
  c.notesPerStep = std::clamp(peers_.record.notesPerStep, 1, 15);
  c.audioGuide = peers_.modes.audioGuide;
  c.playWithRobot = peers_.text.playWithRobot == 1;
  c.slaveMode = peers_.modes.slaveMode;
  c.guideLead = peers_.modes.visualHelpSpeed;
  c.freePlay = !hasSong_;
  c.x5 = x5_;
  return c;
}

void AppSongRun::songLoaded(const std::string& path, const ExerciseSettings& settings, double songLength) {
  songPath_ = path;
  // Every instrument the song plays sounds through the mixer and, in MIDI OUT
  // mode, is silenced on its own channel by a stop or a panic.
  const std::vector<bool> needed(std::begin(exercise_.instrumentNeeded), std::end(exercise_.instrumentNeeded));
  sound_.setSongInstruments(needed);
  std::vector<int> tracks;
  // One entry per accompaniment track, in track order.
  for (const AccompanimentTrack& t : song_.tracks) tracks.push_back(t.instrument);
  play_.noteOutput().setTrackInstruments(std::move(tracks));
  play_.noteOutput().setUsedByTheSong(needed);
  host_.setSongTiming(settings, songLength);
  // hasSong_ is set and the snapshot taken only after the session knows the new exercise;
  // setSongLoaded then keeps the MIDI output port open for the song's markers.
  session_.exerciseLoaded();
  hasSong_ = true;
  snapshot_ = session_.snapshot();
  play_.setSongLoaded(true);
}

void AppSongRun::freePlay() {
  // A running song is stopped while hasSong_ is still true; snapshot_ keeps its old contents
  // afterwards, so readers check hasSong_ first.
  if (hasSong_ && snapshot_.stopPlay) session_.startStop(false);
  hasSong_ = false;
  sound_.setSongInstruments({});
  play_.noteOutput().setTrackInstruments({});
  play_.noteOutput().setUsedByTheSong({});
  play_.setSongLoaded(false);
}

void AppSongRun::run(const Command& c) {
  switch (c.kind) {
    case CommandKind::StopPlay:
      // The MIDI input's request only switches on; keys and dwell toggle.
      session_.startStop(c.value == 1 ? true : !session_.snapshot().stopPlay);
      break;
    case CommandKind::StopSong:
      session_.startStop(false);
      break;
    case CommandKind::TempoStep:
      // Example: tempo 495 with a step of +10 gives 500, the upper bound.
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
  // Every request, recognised or not, refreshes snapshot_.
  snapshot_ = session_.snapshot();
}

void AppSongRun::update() {
  host_.setGuideVelocity(sound_.guideVelocity());
  session_.setControls(sessionControls());
  const bool visualGuide = peers_.modes.visualGuide;
  // Sent only on a change, against the session's own state in the snapshot.
  if (snapshot_.visualGuide != visualGuide) session_.setVisualGuide(visualGuide);
  session_.update();
  snapshot_ = session_.snapshot();
  // Note selection and the note entry points read the run's state.
  NoteRouting& routing = play_.routing();
  routing.practiceMode.store(snapshot_.mode);
  const SelectionContext& now = play_.selector().context;
  // changeContext is called only when one of the three values differs.
  if (now.practiceMode != snapshot_.mode || now.songRunning != snapshot_.playing ||
      now.unscoredNow != snapshot_.unscoredNow) {
    play_.selector().changeContext([&](SelectionContext& c) {
      c.practiceMode = snapshot_.mode;
      c.songRunning = snapshot_.playing;
      c.unscoredNow = snapshot_.unscoredNow;
    });
  }
  // exchange(-1) takes the index and clears it in one step, so each stored layout is applied once;
  // if two arrive within a frame only the later one is applied.
  const int layout = pendingLayout_.exchange(-1);
  if (layout >= 0) play_.setCurrentLayout(layout);
  // The key state is copied only when its version changes, not every frame.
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

// The short name stored in the history entry; any other mode counts as rhythm.
const char* modeName(ExerciseMode m) {
  switch (m) {
    case ExerciseMode::PracticeWithoutRhythm: return "practice";
    case ExerciseMode::MemoryGame: return "memory";
    default: return "rhythm";
  }
}

// The words used in the chart's subtitle.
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
  // snprintf cuts a longer summary to the buffer; the accuracy is truncated, so 87.9 shows as 87%,
  // while the score keeps two decimals.
  std::snprintf(summary, sizeof summary, "%s   %s   %d / %d notes   %d wrong   accuracy %d%%   score %.2f%%",
                entry.dateTime.c_str(), modeTitle(snapshot_.mode), r.matched, r.scorable, r.wrongNotes,
                static_cast<int>(std::trunc(r.accuracy)), static_cast<double>(r.totalScore));
  chart_ = TimingChart{};
  // Without a title the file name without folder or extension is used: songs/waltz.mid gives
  // waltz.
  chart_.title = snapshot_.title.empty() ? std::filesystem::path(songPath_).stem().string() : snapshot_.title;
  chart_.subtitle = summary;
  // songEnd is the latest start plus duration among the melody notes.
  for (const ExerciseNote& n : exercise_.melody) chart_.songEnd = std::max(chart_.songEnd, n.start + n.duration);
  chart_.timings = session_.timings();
  // Ties the chart to this run's end, so drawTimingChart shows it only for this run.
  chartEnd_ = snapshot_.endMillis;
  scoreFiles_ = archive_.record(songPath_, chart_, entry, when);
  recorded_ = true;
}

void AppSongRun::draw(Graphics& g, const GuidanceViewState& v) const {
  // Metronome view 1 shows only the metronome and the information; view 2 draws the metronome
  // under the full guidance; any other value omits it.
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
  // Shown only while the current end is the charted run's and fewer than kSummaryMillis have
  // passed since it.
  if (!hasSong_ || snapshot_.endMillis < 0 || snapshot_.endMillis != chartEnd_ ||
      now - snapshot_.endMillis >= kSummaryMillis)
    return;
  const float w = static_cast<float>(g.width()), h = static_cast<float>(g.height());
  // The chart's box starts 15% in from the left and at 62% of the height, and is 70% wide and 35%
  // high.
  sorvane::drawTimingChart(g, chart_, 0.15f * w, 0.62f * h, 0.7f * w, 0.35f * h);
}

}  // namespace sorvane
