/*
 * Checks that EngineSlot forwards each note, controller and all-notes-off call to whatever
 * synthesizer the AudioEngine holds in that slot at the moment of the call. RecordingSynth queues
 * nothing itself: the calls wait until processEvents applies them through its apply hooks, which
 * log them as strings. The second test swaps synthesizers under a sending thread and counts how
 * many were destroyed.
 */
#include "app/engine_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace sorvane {
namespace {

// Records the events it applies, and counts its destruction.
class RecordingSynth : public Synthesizer {
 public:
  explicit RecordingSynth(std::atomic<int>* destroyed = nullptr) : destroyed_(destroyed) {}
  ~RecordingSynth() override {
    // Counting destructions lets the concurrency test check that each replaced synthesizer was
    // actually freed.
    if (destroyed_) destroyed_->fetch_add(1);
  }
  std::vector<std::string> events;

 protected:
  void applyNoteOn(int ch, int note, float v) override {
    // Velocity is logged as a whole percent, so 0.5f becomes "on 1 60 50" and 1.0f becomes "100".
    events.push_back("on " + std::to_string(ch) + " " + std::to_string(note) + " " + std::to_string(static_cast<int>(v * 100)));
  }
  void applyNoteOff(int ch, int note, bool tail) override {
    events.push_back("off " + std::to_string(ch) + " " + std::to_string(note) + (tail ? " tail" : ""));
  }
  void applyAllNotesOff(int ch, bool) override { events.push_back("all " + std::to_string(ch)); }
  void applyController(int ch, int number, int value) override {
    events.push_back("cc " + std::to_string(ch) + " " + std::to_string(number) + " " + std::to_string(value));
  }

 private:
  std::atomic<int>* destroyed_;
};

TEST(EngineSlotTest, EveryCallReachesTheSynthesizerNowInTheSlot) {
  ManualClock clock;
  AudioEngine engine(clock);
  EngineSlot slot(engine, AudioEngine::kGuideSlot);
  // This note must neither crash nor be delivered later: a's expected list starts with the next
  // noteOn.
  slot.noteOn(1, 60, 0.5f);  // empty slot: nothing to reach, nothing breaks
  auto first = std::make_unique<RecordingSynth>();
  RecordingSynth* a = first.get();
  engine.setSynth(AudioEngine::kGuideSlot, std::move(first));
  slot.noteOn(1, 60, 0.5f);
  slot.noteOff(1, 60, true);
  slot.controller(2, 11, 64);
  slot.allNotesOff(1, false);
  // Events are applied only here, and they appear in the order the slot received them.
  a->processEvents();
  EXPECT_EQ(a->events, (std::vector<std::string>{"on 1 60 50", "off 1 60 tail", "cc 2 11 64", "all 1"}));
  auto second = std::make_unique<RecordingSynth>();
  RecordingSynth* b = second.get();
  engine.setSynth(AudioEngine::kGuideSlot, std::move(second));
  // Only b receives this note, so the slot resolves the synthesizer on every call rather than
  // keeping the first one.
  slot.noteOn(1, 62, 1.0f);
  b->processEvents();
  EXPECT_EQ(b->events, std::vector<std::string>{"on 1 62 100"});
}

// Notes from another thread while the slot's synthesizer is replaced again and
// again: each replacement waits for the senders, so no note reaches a freed
// synthesizer (the sanitizer builds catch it if one does).
TEST(EngineSlotTest, NotesDuringInstrumentChangesNeverReachAFreedSynthesizer) {
  SteadyClock clock;
  AudioEngine engine(clock);
  engine.setInstrumentsLoaded(true);
  engine.setSynthsUsable(true);
  EngineSlot slot(engine, AudioEngine::kMainSlot);
  std::atomic<int> destroyed{0};
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    for (int i = 0; !stop.load(); ++i) {
      slot.noteOn(1, 60 + i % 12, 0.5f);
      slot.noteOff(1, 60 + i % 12, true);
    }
  });
  // Holds 64 frames of 2 interleaved channels, matching audioOut's arguments.
  std::vector<float> block(2 * 64);
  for (int i = 0; i < 300; ++i) {
    engine.setSynth(AudioEngine::kMainSlot, std::make_unique<RecordingSynth>(&destroyed));
    engine.audioOut(block.data(), 64, 2);
  }
  stop.store(true);
  sender.join();
  // Releasing the last synthesizer brings the destruction count to all 300.
  engine.setSynth(AudioEngine::kMainSlot, nullptr);
  EXPECT_EQ(destroyed.load(), 300);
}

}  // namespace
}  // namespace sorvane
