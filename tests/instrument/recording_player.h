/*
 * Implements NotePlayer by recording note events as text, dropping the first argument and writing
 * the source as its number; vibrato and distance-volume values go to their own lists. take swaps
 * the events out, so each call returns only what arrived since the previous one.
 */
#pragma once
// A NotePlayer that records every call as text, e.g. "on 60 70 1", "off 60 1".

#include <string>
#include <vector>

#include "midi/note_output.h"

namespace sorvane {

class RecordingPlayer : public NotePlayer {
 public:
  void noteOn(int, int note, int velocity, NoteSource source) override {
    events.push_back("on " + std::to_string(note) + " " + std::to_string(velocity) + " " +
                     std::to_string(static_cast<int>(source)));
  }
  void noteOff(int, int note, NoteSource source) override {
    events.push_back("off " + std::to_string(note) + " " + std::to_string(static_cast<int>(source)));
  }
  void sendVibrato(int, int value) override { vibrato.push_back(value); }
  void sendDistanceVolume(int, int value) override { volume.push_back(value); }

  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }

  std::vector<std::string> events;
  std::vector<int> vibrato, volume;
};

}  // namespace sorvane
