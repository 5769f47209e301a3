/*
 * Turns note numbers into pitch-class names and respells one frame's sharp labels as flats.
 * noteName indexes one of two 12-entry tables by the note's non-negative remainder modulo 12, and
 * spellWithFlats rewrites KeyLabel texts in place through noteName.
 */
#include "instrument/note_names.h"

namespace sorvane {

namespace {
const char* const kDoReMi[12] = {"DO", "DO#", "RE", "RE#", "MI", "FA", "FA#", "SOL", "SOL#", "LA", "LA#", "SI"};
const char* const kAbc[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
}  // namespace

std::string noteName(int note, Notation notation) {
  if (notation == Notation::Off) return ".";
  if (note < 0 && note % 12 != 0) return " ";
  // Example: 13 gives 1 and -12 gives 0.
  const int p = ((note % 12) + 12) % 12;
  return notation == Notation::DoReMi ? kDoReMi[p] : kAbc[p];
}

void spellWithFlats(std::vector<KeyLabel>& labels, Notation notation, bool keySignatureSharps) {
  if (keySignatureSharps) return;
  auto sharp = [](const KeyLabel& l) { return l.isNote && l.text.find('#') != std::string::npos; };
  bool flats = false;
  std::string previous = " ";
  for (size_t i = 0; i < labels.size(); ++i) {
    const std::string current = labels[i].text;
    // Two neighbours sharing a first letter, such as C then C#, switch to flats; previous starts
    // as a space, so key 1 cannot.
    if (!flats && sharp(labels[i]) && !previous.empty() && current[0] == previous[0]) {
      flats = true;
      // Earlier sharp labels are respelled too, so the frame is consistent: C# (61) becomes D +
      // "b".
      for (size_t j = 0; j < i; ++j) {
        if (sharp(labels[j])) {
          const std::string up = noteName(labels[j].note + 1, notation);
          if (up.find('#') == std::string::npos) labels[j].text = up + "b";
        }
      }
    }
    if (flats && sharp(labels[i])) {
      const std::string up = noteName(labels[i].note + 1, notation);
      if (up.find('#') == std::string::npos) labels[i].text = up + "b";
    }
    previous = current;
  }
}

}  // namespace sorvane
