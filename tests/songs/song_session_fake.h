/*
 * Records each call a SongSession makes on its host. Note and controller calls append Note
 * records, which count() filters by kind, direction and note. Panics, releases and rewinds are
 * tallied. Setters keep the last value in public fields, and tests preset some of them, such as
 * bank and audio, before a run.
 */
#pragma once
// A SongSessionHost that records what a session asks of the program.

#include <string>
#include <vector>

#include "songs/song_session_host.h"

namespace sorvane {

class RecordingSessionHost : public SongSessionHost {
 public:
  struct Note {
    // channelOrInstrument holds the MIDI channel for midi and cc records, the instrument for bank
    // records and 0 for guide ones; for cc, note is the controller number and value its setting.
    std::string kind;  // "bank", "midi", "guide", "cc"
    int channelOrInstrument, note, value;
    bool on;
  };

  // The bank array has 49 slots, so instruments from 49 up report as not loaded.
  bool bankLoaded(int instrument) const override { return instrument < 49 && bank[instrument]; }
  // Float velocities are stored times 100 and truncated, so 0.5 is recorded as 50.
  void bankNoteOn(int i, int n, float v) override { notes.push_back({"bank", i, n, static_cast<int>(v * 100), true}); }
  void bankNoteOff(int i, int n) override { notes.push_back({"bank", i, n, 0, false}); }
  void midiNoteOn(int c, int n, int v) override { notes.push_back({"midi", c, n, v, true}); }
  void midiNoteOff(int c, int n) override { notes.push_back({"midi", c, n, 0, false}); }
  void controlChange(int c, int n, int v) override { notes.push_back({"cc", c, n, v, true}); }
  void guideNoteOn(int n) override { notes.push_back({"guide", 0, n, 0, true}); }
  void guideNoteOff(int n) override { notes.push_back({"guide", 0, n, 0, false}); }
  void allNotesOff() override { ++panics; }
  void releasePlayerNotes() override { ++playerReleases; }
  void releaseRunNotes(bool) override { ++releases; }
  void setExpectedNotes(int a, int b) override {
    expected[0] = a;
    expected[1] = b;
  }
  void setSongRunning(bool on) override { running = on; }
  void setGazePlaying(bool on) override { gazePlaying = on; }
  void muteOff() override {}
  bool audioLoaded() const override { return audio; }
  bool audioFinished() const override { return audioDone; }
  void startAudio(bool) override { audioPlaying = true; }
  void stopAudio() override { audioPlaying = false; }
  void rewindAudio() override { ++rewinds; }
  void setAudioTempoRatio(float r) override { ratio = r; }
  void followSongPosition(double q) override { followed = q; }
  void setCurrentLayout(int index) override { layouts.push_back(index); }
  void setMetronomeVolume(int v) override { metronomeVolume = v; }
  void log(const std::string& line) override { lines.push_back(line); }

  // A negative note matches every note of the given kind and direction.
  int count(const std::string& kind, bool on, int note = -1) const {
    int n = 0;
    for (const Note& x : notes)
      if (x.kind == kind && x.on == on && (note < 0 || x.note == note)) ++n;
    return n;
  }

  bool bank[49] = {};
  // gazePlaying starts true, while -1 in metronomeVolume and expected marks a value never set.
  bool audio = false, audioDone = false, audioPlaying = false, running = false, gazePlaying = true;
  int panics = 0, releases = 0, playerReleases = 0, rewinds = 0, metronomeVolume = -1;
  int expected[2] = {-1, -1};
  float ratio = 1;
  double followed = 0;
  std::vector<int> layouts;
  std::vector<Note> notes;
  std::vector<std::string> lines;
};

}  // namespace sorvane
