#pragma once
// Which part of the application owns each command. The dispatcher asks this
// table and hands the command to that owner alone; the switch has no default,
// so a command kind added without an owner is named by -Wswitch.

#include "ui/command.h"

namespace sorvane {

enum class CommandOwner {
  Song,      // AppSongRun: the song run, loading a song, free play
  Keyboard,  // AppKeyboard: keys, scale, transposition, radii, Silence Errors
  Sound,     // AppSound: the mixer levels and the audio device
  Play,      // AppPlay: MIDI OUT, its port, mute, the song markers
  Gaze,      // AppGaze: the filter's steps, forced mouse, the gaze recorder
  Modes,     // AppModes: the keyboard modes, the guides and practice settings, interface toggles
  Pages,     // AppPages: the page stack, the instrument choice and "Select"
  Window,    // AppWindow: full screen, quit, calibration, external commands
  App,       // App itself: what every owner follows (the record changed or was reset)
};

CommandOwner ownerOf(CommandKind kind);

}  // namespace sorvane
