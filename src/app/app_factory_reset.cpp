// App: the factory reset. The persisted record goes back to its defaults
// and every control and derived value follows, in a fixed order.
#include "app/app.h"

namespace sorvane {

void App::factoryReset() {
  parameters_.setFactoryDefaults();
  const ParameterRecord& r = parameters_.record;
  AdvancedPage& adv = advancedPage_;
  // Velocity sensitivity, interface sound, guide line, dwell and alive times.
  adv.velocity.setValue(static_cast<float>(r.velocitySensitivity));
  adv.selectSound.selected = r.interfaceSound;
  adv.shortLine.selected = r.shortGuideLine;
  adv.dwell.setValue(static_cast<float>(r.dwellTime));
  adv.alive.setValue(static_cast<float>(r.buttonAliveTime));
  // Chord tones, reverb, distance to volume (the velocity goes back to 70).
  adv.third.selected = r.addThird;
  adv.fifth.selected = r.addFifth;
  adv.seventh.selected = r.addSeventh;
  optionsPage_.follow(r);
  applyChangedParameters(optionsPage_.distanceToVolume.name);
  // The keyboard: number of keys, replay, transpose, first note, semitones.
  adv.replay.selected = r.replaySameNote;
  setTranspose(r.transpose);
  mainScreen_.parametersPage.follow(r);
  // The radius steppers, the rotation and "Click;with Mouse".
  adv.follow(r);
  if (adv.rotate.selected != r.circleRotated) adv.rotate.selectAndFire(r.circleRotated);
  // Free play again: the catalog page closed, the keyboard rebuilt.
  closePage(&songs_.screen());
  playFree();
  resetInstrumentToFreePlay();
  chooseScale(chordSetIndex_ < 0 ? scaleIndex_ : 0);
  mainScreen_.muteButton().centreX = 0.06f;
  mainScreen_.muteButton().centreY = 0.5f;
  resetProgress();
  gaze_.input().filter().setFixationSamples(r.gazeResponsiveness);
  log_.line("Factory reset");
}

}  // namespace sorvane
