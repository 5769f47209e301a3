/*
 * Turns OSC remote button presses into queued commands through a four-entry table indexed by
 * button number. Releases and any other index are skipped.
 */
#include "app/command_queue.h"

namespace sorvane {

void queueRemotePresses(OscReceiver& osc, CommandQueue& queue) {
  static constexpr struct {
    CommandKind kind;
    int value;
  } kButtons[4] = {{CommandKind::StopPlay, 0}, {CommandKind::StopSong, 0}, {CommandKind::TempoStep, -5},
                   {CommandKind::TempoStep, 5}};
  RemoteButton b;
  while (osc.takeButton(&b)) {
    if (b.pressed() && b.index >= 0 && b.index < 4)
      queue.push(kButtons[b.index].kind, kButtons[b.index].value, CommandSource::Osc);
  }
}

}  // namespace sorvane
