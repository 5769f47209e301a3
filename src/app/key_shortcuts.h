#pragma once
// The keyboard shortcut table: a typed character (or one of the special key
// codes of platform/keys.h) with the Alt state becomes a Command. Characters
// come from the text the keyboard layout produced, so '<' means '<' on every
// layout. Also keeps the permanent-Alt gesture: 'a' held for more than five
// seconds toggles permanent Alt.
//
// Threads: [main] only.

#include <cstdint>
#include <optional>

#include "ui/command.h"

namespace sorvane {

class KeyShortcuts {
 public:
  static constexpr int64_t kPermanentAltHoldMs = 5000;

  // A key went down. `alt` is the real Alt key; permanent Alt counts too.
  // `nowMs` is the Clock's time.
  std::optional<Command> keyPressed(int key, bool alt, int64_t nowMs);
  // A key came up (unshifted character or special code). Returns the
  // permanent-Alt toggle when the gesture completed.
  std::optional<Command> keyReleased(int key, int64_t nowMs);

  bool permanentAlt() const { return permanentAlt_; }
  void setPermanentAlt(bool on) { permanentAlt_ = on; }
  void clearMarkers() {
    firstPressMarked_ = false;
    permanentAlt_ = false;
  }

  // The command of `key` alone, regardless of the gesture; nullopt for keys
  // without an action (or Alt actions without Alt).
  static std::optional<Command> lookUp(int key, bool alt);

 private:
  bool permanentAlt_ = false;
  bool firstPressMarked_ = false;
  int64_t firstPressMs_ = 0;
};

}  // namespace sorvane
