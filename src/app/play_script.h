#pragma once
// The script of a headless run (`sorvane play --script`) and of the gaze
// recorder: one event per line, comma separated, times in milliseconds from
// the start of the run:
//   t_ms,gaze,x,y          a tracker sample in window pixels (through the tracker seam)
//   t_ms,mouse,x,y         the mouse moved
//   t_ms,click,x,y[,alt]   a left click there (with Alt: locks or unlocks a button)
//   t_ms,key,NAME[,alt]    a key pressed and released
//   t_ms,keydown,NAME[,alt] / t_ms,keyup,NAME   a key held
//   t_ms,end               the run ends here (else one second after the last event)
// NAME is the typed character ("a", "A", "<", "1") or one of: space, comma,
// left, right, up, down, enter, escape, tab, backspace, delete. Lines starting
// with '#', blank lines and the recorder's "filtered" lines are skipped.

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

enum class ScriptEventKind { Gaze, Mouse, Click, Key, KeyDown, KeyUp, End };

struct ScriptEvent {
  int64_t tMs = 0;
  ScriptEventKind kind = ScriptEventKind::Gaze;
  float x = 0, y = 0;
  int key = 0;       // character or special key code
  bool alt = false;
  int line = 0;      // in the script file
};

// Parses a script; events come out sorted by time (stable, so events of one
// millisecond keep their order). False with messages "FILE:LINE: message";
// `name` is the file name used in them.
bool parsePlayScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>* events,
                     std::vector<std::string>* errors);

// NAME of a key for scripts, and back; -1 for an unknown name.
std::string scriptKeyName(int key);
int scriptKeyFromName(const std::string& name);
// The key as it comes up: letters without Shift.
int releasedKey(int key);

}  // namespace sorvane
