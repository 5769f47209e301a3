#pragma once
// The advanced page: audio and MIDI set-up, the interaction settings, the
// geometry of the note circle, the notation, calibration, the factory reset
// and the gaze recorder. Toggles and steppers write their parameter into
// the persisted record when they fire and post ParametersChanged; set-up
// changes that need the devices are posted as their own commands. Opened by
// "Advanced" on the options page or Alt+X; it covers the options page.
//
// Threads: [main] only.

#include <string>
#include <vector>

#include "settings/persisted_parameters.h"
#include "ui/button_group.h"
#include "ui/confirmation.h"
#include "ui/control_factory.h"
#include "ui/cycle_button.h"
#include "ui/page.h"

namespace sorvane {

// "bufferSize": plus doubles, minus halves, within 16 to 1024.
int stepBufferSize(int frames, int direction);
// The radius steppers keep the outer value at least 2 above the inner one.
int coupledOuter(int outer, int inner);
int coupledInner(int inner, int outer);

struct AdvancedPageSetup {
  bool asioAtStart = false;
  bool midiAtStart = false;        // "-midi": "MIDI OUT" is on and locked
  int bufferSize = 512;
  int filterOutAfterBlink = 150;   // milliseconds, for the blink filter's label
  std::string calibrationLabel = "Calibrate";
  std::vector<std::string> audioDevices;
  int audioDevice = 0;
  std::vector<std::string> midiPorts;
  std::vector<int> midiccDistance;
  bool recordingGaze = false;
};

class AdvancedPage final : public Page {
 public:
  static constexpr const char* kName = "advanced";
  static constexpr int64_t kRadiusPreviewMs = 2000;

  void setup(const ControlFactory& f, const AdvancedPageSetup& s, ParameterRecord& record);

  const char* name() const override { return kName; }
  void update(UiContext& ui, CommandSink& out) override;
  void draw(Graphics& g, const UiContext& ui) const override;
  bool blocksPlaying() const override { return true; }
  bool takesGaze() const override { return true; }

  // Every control shows the record again (factory reset).
  void follow(const ParameterRecord& record);
  void setAudioDevices(const std::vector<std::string>& labels, int selected, const UiContext& ui);
  void setMidiPorts(const std::vector<std::string>& labels, int selected, const UiContext& ui);
  // The inner and outer radius as circles, for 2 s after a radius change.
  bool radiusPreview(int64_t nowMs) const { return radiusChangedMs_ >= 0 && nowMs - radiusChangedMs_ < kRadiusPreviewMs; }

  DwellButton select, asio, midiOut, replay, factoryReset, split, rotate, shortLine, flashing;
  DwellButton third, fifth, seventh, powerChords, clickWithMouse, lyrics, dwellNotes, blinkFilter;
  DwellButton selectSound, calibrate, smoothVelocity, recordGaze, gazeCheck;
  CycleButton notation;
  ButtonGroup audioDevices, midiControllers, midiPorts;
  ValueStepper bufferSize, outer, inner, semitones, alive, dwell, velocity, responsiveness;
  bool midiLocked = false;

 private:
  void fillColumn(ButtonGroup& group, float x, float y, const std::vector<std::string>& labels, int selected,
                  const UiContext& ui);
  void updateAudioOrMidi(UiContext& ui, CommandSink& out);
  void updateToggles(UiContext& ui, CommandSink& out);
  void updateSteppers(UiContext& ui, CommandSink& out);
  void updateFactoryReset(UiContext& ui, CommandSink& out);
  void updateToggle(DwellButton& b, bool* field, UiContext& ui, CommandSink& out);
  void toggleSession(DwellButton& b, bool* field, CommandKind kind, UiContext& ui, CommandSink& out);

  ParameterRecord* record_ = nullptr;
  DwellButton deviceStyle_;  // the look of a device list entry
  Confirmation resetConfirm_;
  int64_t radiusChangedMs_ = -1;
};

}  // namespace sorvane
