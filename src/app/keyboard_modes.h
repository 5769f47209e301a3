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
  // The guide lead in quarters: how early the guidance moves to the next
  // note. Alt+c/d step it by 1/64 up to the shortest note of the song.
  float visualHelpSpeed = 0.125f;

  // Update runs the pages only while none of these holds.
  bool pagesStopped(bool helpView) const { return helpView || interfaceSuspended || metronomeView == 1; }
};

}  // namespace sorvane
