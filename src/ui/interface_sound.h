#pragma once
// Where a firing button sends its click sound. The sound engine implements it
// (a note on the interface synthesizer); tests use a recording fake. [main]

namespace sorvane {

class InterfaceSound {
 public:
  virtual ~InterfaceSound() = default;
  // soundNumber is the button's sound number (0, 1 or 2).
  virtual void play(int soundNumber) = 0;
};

}  // namespace sorvane
