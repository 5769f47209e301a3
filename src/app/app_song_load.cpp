/*
 * Keeps the exercise loader and the records it fills (exercise, settings, MIDI song, parameters)
 * inside a private Impl, so callers see only SongLoad. CallEnvironment turns the
 * SongEnvironmentCalls functions into the ExerciseEnvironment the loader queries. A load runs the
 * loader, copies its messages to the log and, on success, derives what the keyboard and song run
 * need into LoadedSong.
 */
#include "app/app_song_load.h"

#include "songs/exercise_data.h"
#include "songs/exercise_loader.h"
#include "songs/midi_song.h"

namespace sorvane {
namespace {

// Each override forwards to the matching function, so an unset one would throw
// std::bad_function_call when the loader asks for it.
class CallEnvironment final : public ExerciseEnvironment {
 public:
  explicit CallEnvironment(SongEnvironmentCalls calls) : c_(std::move(calls)) {}
  std::vector<std::string> instrumentNames() const override { return c_.instrumentNames(); }
  bool instrumentLoaded(int index) const override { return c_.instrumentLoaded(index); }
  void loadInstrument(int index) override { c_.loadInstrument(index); }
  void unloadInstrument(int index) override { c_.unloadInstrument(index); }
  bool loadAccompaniment(const std::string& path) override { return c_.loadAccompaniment(path); }
  void unloadAccompaniment() override { c_.unloadAccompaniment(); }
  bool accompanimentLoaded() const override { return c_.accompanimentLoaded(); }
  void setAccompanimentPitch(int semitones) override { c_.setAccompanimentPitch(semitones); }
  int instrumentLowestNote() const override { return c_.lowestNote(); }
  int instrumentHighestNote() const override { return c_.highestNote(); }
  void rebuildKeys(int numberOfKeys) override { c_.rebuildKeys(numberOfKeys); }
  // Ritenuto, audio-finished and audio-guide state arrive with the practice modes.
  void clearPracticeState() override {}

 private:
  SongEnvironmentCalls c_;
};

}  // namespace

// Members are built in declaration order: the records, env and stream all come before loader,
// which is given them at construction and is destroyed before them.
struct SongLoad::Impl {
  Impl(const Clock& clock, SongEnvironmentCalls calls, Log& log)
      : log(log), stream(log), env(std::move(calls)), loader(exercise, settings, song, params, env, clock) {
    loader.setLog(&stream);
  }
  Log& log;
  LogStream stream;
  CallEnvironment env;
  Exercise exercise;
  ExerciseSettings settings;
  MidiSong song;
  ExerciseParameters params;
  ExerciseLoader loader;
};

SongLoad::SongLoad(const Clock& clock, SongEnvironmentCalls calls, Log& log)
    : impl_(std::make_unique<Impl>(clock, std::move(calls), log)) {}

SongLoad::~SongLoad() = default;

void SongLoad::setParameters(int numberOfKeys, int firstNote, int transpose) {
  impl_->params.numberOfKeys = numberOfKeys;
  impl_->params.firstNote = firstNote;
  impl_->params.transpose = transpose;
}

void SongLoad::resetTranspose() { impl_->params.transpose = 0; }

SongLoad::Outcome SongLoad::load(const std::string& path, LoadedSong* out) {
  // Resetting it first keeps an earlier song's level from carrying over to a song without a MIDI
  // file, which then reports -1.
  impl_->params.metronomeVolume = -1;  // the MIDI file's reader sets it
  const ExerciseLoader::Result r = impl_->loader.load(path);
  // Buffered stream text reaches the log ahead of the loader's collected messages.
  impl_->stream.flush();
  for (const std::string& m : impl_->loader.messages()) impl_->log.line(m);
  // MidiMissing is kept apart; any other result except Loaded becomes Failed, and `out` is left
  // untouched in both cases.
  if (r == ExerciseLoader::Result::MidiMissing) return Outcome::MidiMissing;
  if (r != ExerciseLoader::Result::Loaded) return Outcome::Failed;
  out->keyboard = exerciseKeyboard(impl_->exercise, impl_->settings, impl_->params);
  out->songLength = impl_->exercise.songLength;
  out->metronomeVolume = impl_->params.metronomeVolume;
  return Outcome::Loaded;
}

Exercise& SongLoad::exercise() { return impl_->exercise; }
ExerciseSettings& SongLoad::settings() { return impl_->settings; }
MidiSong& SongLoad::song() { return impl_->song; }

}  // namespace sorvane
