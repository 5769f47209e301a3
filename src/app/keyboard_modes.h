#pragma once
// The modes and interface toggles of a session, as one plain value: switched
// from the keyboard, the advanced and options pages and the catalog's
// practice settings; the pages show them, the frame and the drawing read
// them. None is stored, though some start from the persisted record (the
// record keeps the value the page last chose; a shortcut changes only this
// session's). [main] only.

namespace sorvane {

struct KeyboardModes {
  bool helpView = false;            // Alt+h: the shortcut texts replace the screen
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

  // Interface toggles of the advanced and options pages.
  bool flashing = false;        // "Flashing;Visual Help" (starts from the record)
  bool clickWithMouse = false;  // "Click;with Mouse" (starts from the record)
  bool split = false;           // "Split;User Right;Help Left"
  bool powerChords = false;     // "Power;Chords"
  bool chords = false;          // "chords"

  // Update runs the pages only while none of these holds.
  bool pagesStopped() const { return helpView || interfaceSuspended || metronomeView == 1; }
};

}  // namespace sorvane
