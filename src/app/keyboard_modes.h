#pragma once
// The modes switched from the keyboard (the guides also from the catalog's
// practice settings). All start off at every start but the two guides;
// none is stored. [main] only.

namespace sorvane {

struct KeyboardModes {
  bool interfaceSuspended = false;  // update does nothing, mouse motion ignored
  int metronomeView = 0;            // 0, 1 or 2; view 1 suspends the buttons
  bool slaveMode = false;           // the arrows step through the song's notes
  bool metronomeToMidi = false;
  bool debugInfo = false;
  bool colouredChronometer = false;
  bool gazeCircle = false;
  bool visualGuide = true;          // "Visual Guide"
  bool audioGuide = true;           // "Audio Guide"
  float visualHelpSpeed = 1.0f / 16;

  // Update runs the pages only while none of these holds.
  bool pagesStopped(bool helpView) const { return helpView || interfaceSuspended || metronomeView == 1; }
};

}  // namespace sorvane
