/*
 * Turns a key and an Alt state into a Command. The four arrows are handled first whatever Alt is;
 * every other key is looked up in kTable, where a row must match both the key and the Alt state
 * exactly. KeyShortcuts wraps lookUp() with the permanent-Alt gesture. Pressing 'a' marks a time,
 * and releasing it more than kPermanentAltHoldMs later flips permanentAlt_, which makes every
 * later lookup act as if Alt were held.
 */
#include "app/key_shortcuts.h"

#include "platform/keys.h"

namespace sorvane {
namespace {

// needsAlt true means the row applies only with Alt held, false only without it.
struct Shortcut {
  int key;
  bool needsAlt;
  CommandKind kind;
  int value;
};

// One row per key of the table; keys with an Alt and a plain action have two rows.
constexpr Shortcut kTable[] = {
    {' ', true, CommandKind::StopPlay, 0},
    {'1', true, CommandKind::TempoStep, 5},
    {'q', true, CommandKind::TempoStep, -5},
    {'2', true, CommandKind::KeyCountStep, 1},
    {'w', true, CommandKind::KeyCountStep, -1},
    {'3', true, CommandKind::FirstNoteStep, 1},
    {'e', true, CommandKind::FirstNoteStep, -1},
    {'5', true, CommandKind::TransposeStep, 1},
    {'t', true, CommandKind::TransposeStep, -1},
    {'7', true, CommandKind::UserVolumeStep, 1},
    {'u', true, CommandKind::UserVolumeStep, -1},
    {'8', true, CommandKind::HelpVolumeStep, 1},
    {'i', true, CommandKind::HelpVolumeStep, -1},
    {'9', true, CommandKind::MetronomeVolumeStep, 1},
    {'o', true, CommandKind::MetronomeVolumeStep, -1},
    {'0', true, CommandKind::AccompanimentVolumeStep, 1},
    {'p', true, CommandKind::AccompanimentVolumeStep, -1},
    {'p', false, CommandKind::SendSongMarker, 115},
    {'<', true, CommandKind::FixationSamplesStep, -1},
    {'>', true, CommandKind::FixationSamplesStep, 1},
    {'C', true, CommandKind::ToggleColouredChronometer, 0},
    {'D', true, CommandKind::ToggleDebugInfo, 0},
    {'H', true, CommandKind::ToggleAudioGuide, 0},
    {'L', true, CommandKind::ToggleInterfaceSuspended, 0},
    {'M', true, CommandKind::CycleMetronomeView, 0},
    {'R', true, CommandKind::RotateCircle, 0},
    {'S', true, CommandKind::ToggleMetronomeToMidi, 0},
    {'T', true, CommandKind::ToggleFlashing, 0},
    {'X', true, CommandKind::ToggleAdvancedPage, 0},
    {'a', true, CommandKind::InnerRadiusStep, 1},
    {'z', true, CommandKind::InnerRadiusStep, -1},
    {'s', true, CommandKind::OuterRadiusStep, 1},
    {'s', false, CommandKind::SendSongMarker, 116},
    {'x', true, CommandKind::OuterRadiusStep, -1},
    {'b', true, CommandKind::DispersionStep, -1},
    {'g', true, CommandKind::DispersionStep, 1},
    {'c', true, CommandKind::VisualHelpSpeedStep, 1},
    {'d', true, CommandKind::VisualHelpSpeedStep, -1},
    {'f', true, CommandKind::ToggleFullscreen, 0},
    {'h', true, CommandKind::ToggleHelpView, 0},
    {'j', true, CommandKind::ToggleVisualGuide, 0},
    {'k', true, CommandKind::ToggleClickWithMouse, 0},
    {'l', true, CommandKind::ToggleButtonsLocked, 0},
    {'m', true, CommandKind::ToggleForceMouse, 0},
    {'n', true, CommandKind::ToggleGazeCircle, 0},
    {'r', true, CommandKind::ReloadExercise, 0},
    {'v', true, CommandKind::ToggleSlaveMode, 0},
};

}  // namespace

std::optional<Command> KeyShortcuts::lookUp(int key, bool alt) {
  Command c;
  c.source = CommandSource::Key;
  // The arrows act with or without Alt; Alt makes the seek longer.
  switch (key) {
    case kKeyLeft:
    case kKeyRight:
      c.kind = CommandKind::Seek;
      // Example: Right alone seeks +50; Alt+Left seeks -1000.
      c.value = (key == kKeyLeft ? -1 : 1) * (alt ? 1000 : 50);
      return c;
    case kKeyUp:
    case kKeyDown:
      c.kind = CommandKind::MasterVolumeStep;
      c.value = key == kKeyUp ? 1 : -1;
      return c;
    default:
      break;
  }
  for (const Shortcut& s : kTable) {
    // Because Alt must match exactly, 'p' gives AccompanimentVolumeStep -1 with Alt and
    // SendSongMarker 115 without it; the first matching row wins.
    if (s.key != key || s.needsAlt != alt) continue;
    c.kind = s.kind;
    c.value = s.value;
    return c;
  }
  // Keys absent from the table, and Alt rows pressed without Alt, give no command.
  return std::nullopt;
}

std::optional<Command> KeyShortcuts::keyPressed(int key, bool alt, int64_t nowMs) {
  // Only a press while no mark is set records the time. A release that comes too soon leaves the
  // mark in place, so the hold counts from the first press after the last toggle or
  // clearMarkers().
  if (key == 'a' && !firstPressMarked_) {
    firstPressMarked_ = true;
    firstPressMs_ = nowMs;
  }
  // With permanent Alt on, a plain 's' yields OuterRadiusStep rather than SendSongMarker.
  return lookUp(key, alt || permanentAlt_);
}

std::optional<Command> KeyShortcuts::keyReleased(int key, int64_t nowMs) {
  // The hold must exceed the limit strictly: pressed at 1000 and released at 6000 gives nothing,
  // while a release at 6001 toggles.
  if (key != 'a' || !firstPressMarked_ || nowMs - firstPressMs_ <= kPermanentAltHoldMs) return std::nullopt;
  firstPressMarked_ = false;
  permanentAlt_ = !permanentAlt_;
  Command c;
  c.kind = CommandKind::TogglePermanentAlt;
  // The value carries the new state: 1 for on, 0 for off.
  c.value = permanentAlt_ ? 1 : 0;
  c.source = CommandSource::Key;
  return c;
}

}  // namespace sorvane
