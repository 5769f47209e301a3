// What every control and every shortcut does, in one table, through the
// whole program in process (the runner of `sorvane play`). A row names the
// control, the state it is used from, the action (a click, a dwell of the
// gaze, a key) and what a user notices afterwards: the page, the song, the
// notes the gaze plays, the levels, the settings saved at exit. Read top to
// bottom it is a guide to the controls; a control whose row cannot be
// written does nothing, and that is a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_driver.h"
#include "app/app_probe.h"
#include "platform/keys.h"
#include "settings/persisted_parameters.h"

namespace sorvane {
namespace {

// Where a row starts, reached from a fresh start in free play.
enum class From {
  // The start as it is: reach adds no step for this state, only the settling frames that every
  // state ends with.
  FreePlay,
  ParametersPage,
  VolumePage,
  VolumePageWithSong,  // a song with accompaniment
  Catalog,
  CatalogSongChosen,
  Options,
  Advanced,
  AdvancedMidiOut,
  RhythmSong,          // loaded, not started
  RhythmPlaying,
  RhythmPaused,
  PracticeSong,
  PracticePlaying,
  MemorySong,
  ButtonsHidden,
  FirstNoteRaised,     // free play, first note 2
  CatalogFolder,       // inside the first folder
  CatalogPracticeChosen,  // a song chosen, "Practice;without rhythm" picked
  MemoryRepeating,     // the first demonstration is over: the player repeats
  MemoryReplayOff,     // the same with "Replay Same Note" off
  MidiOutDistance,     // MIDI OUT and "Distance to;Volume" on, back on the main screen
  LongFolder,          // the catalog inside a folder of 40 songs
  LongFolderPageTwo,   // ... on its second page
  GazeCheckDone,       // the gaze check's five targets are over
};

// Gives each starting state the words that the test's fault list prints after the control's name,
// so a failing row reads as, for example, "Pause (from song with rhythm, playing): paused and
// muted".
const char* fromName(From f) {
  switch (f) {
    case From::FreePlay: return "free play";
    case From::ParametersPage: return "parameters page";
    case From::VolumePage: return "volume page";
    case From::VolumePageWithSong: return "volume page with a song";
    case From::Catalog: return "catalog";
    case From::CatalogSongChosen: return "catalog, a song chosen";
    case From::Options: return "options page";
    case From::Advanced: return "advanced page";
    case From::AdvancedMidiOut: return "advanced page, MIDI OUT on";
    case From::RhythmSong: return "song with rhythm, not started";
    case From::RhythmPlaying: return "song with rhythm, playing";
    case From::RhythmPaused: return "song with rhythm, paused";
    case From::PracticeSong: return "song without rhythm";
    case From::PracticePlaying: return "song without rhythm, started";
    case From::MemorySong: return "memory game";
    case From::ButtonsHidden: return "buttons hidden";
    case From::FirstNoteRaised: return "free play, first note 2";
    case From::CatalogFolder: return "catalog, inside a folder";
    case From::CatalogPracticeChosen: return "catalog, a song chosen for practice";
    case From::MemoryRepeating: return "memory game, after the demonstration";
    case From::MemoryReplayOff: return "memory game, Replay Same Note off";
    case From::MidiOutDistance: return "MIDI OUT with distance to volume";
    case From::LongFolder: return "a folder of 40 songs";
    case From::LongFolderPageTwo: return "a folder of 40 songs, page 2";
    case From::GazeCheckDone: return "gaze check, results shown";
  }
  // Reached only for a value that matches none of the listed states, such as one made by a cast;
  // the switch above has a case for each enumerator.
  return "?";
}

// Drives a freshly started program into state f with the same means a user has: clicks given as
// fractions of the window, Alt shortcuts, the driver's song commands, and named buttons taken from
// AppProbe. Every state then gets 100 more frames, so the last step has taken effect before runRow
// reads the state it starts from.
void reach(AppDriver& d, From f) {
  // Opens the catalog, chooses the driver's folder and enters it with Select. Entering needs the
  // folder chosen first, so these three clicks only work in this order. Five states share this
  // lambda, including both long-folder ones, which get the folder of 40 songs when runRow has set
  // longCatalog.
  auto toFolder = [&d] {
    d.click(0.06f, 0.89f);  // "Catalog"
    d.click(d.folder.centreX, d.folder.centreY);
    d.click(0.93f, 0.12f);  // "Select": into the folder
  };
  switch (f) {
    case From::FreePlay: break;
    // The same Parameters button whose row checks that the page opens; "Parameters again" then
    // starts here and checks that it closes.
    case From::ParametersPage: d.click(0.07f, 0.11f); break;
    case From::VolumePage: d.click(0.2f, 0.11f); break;
    // The accompanied song is loaded before the volume page opens, so the Accompaniment stepper
    // has an accompaniment to act on.
    case From::VolumePageWithSong:
      d.loadSong(0, d.accompanied.path);
      d.click(0.2f, 0.11f);
      break;
    case From::Catalog: d.click(0.06f, 0.89f); break;
    case From::CatalogSongChosen:
      toFolder();
      d.click(d.song.centreX, d.song.centreY);
      break;
    case From::Options: d.click(0.18f, 0.89f); break;
    // Alt+X, the shortcut whose own row checks that it opens the advanced page.
    case From::Advanced: d.key('X', true); break;
    case From::AdvancedMidiOut:
      d.key('X', true);
      // The button is taken from the live advanced page and not from a fixed position, so this
      // click follows the page's layout.
      d.click(AppProbe(d.app()).advancedPage().midiOut);
      break;
    // The first argument is the mode number that the catalog rows check: 0 with rhythm, 1 practice
    // without rhythm, 2 the memory game.
    case From::RhythmSong: d.loadSong(0); break;
    case From::RhythmPlaying:
      d.loadSong(0);
      // StopPlay with value 1 starts the run. The frames after it carry it past the count-down, so
      // rows from here act on a song that is really playing.
      d.command(CommandKind::StopPlay, 1);
      d.frames(3000);  // past the count-down
      break;
    case From::RhythmPaused:
      d.loadSong(0);
      d.command(CommandKind::StopPlay, 1);
      d.frames(3000);
      // The pause comes after the count-down, so the seek rows move a position that has already
      // advanced.
      d.command(CommandKind::TogglePause, 1);
      break;
    case From::PracticeSong: d.loadSong(1); break;
    case From::PracticePlaying:
      d.loadSong(1);
      d.command(CommandKind::StopPlay, 1);
      break;
    case From::MemorySong: d.loadSong(2); break;
    // Two clicks on the same button: the "Hide Buttons" row shows that the first click only asks
    // (Are you sure?), so the second click confirms and the buttons are hidden.
    case From::ButtonsHidden:
      d.loadSong(1);
      d.click(AppProbe(d.app()).mainScreen().hideButton());
      d.click(AppProbe(d.app()).mainScreen().hideButton());
      break;
    // Two Alt+3 steps raise the first note by two. The Alt+e row starts here because, from the
    // default, the parameters page's "first note-" wraps round to 6, and Alt+e could not be
    // checked as one step down.
    case From::FirstNoteRaised:
      d.key('3', true);
      d.key('3', true);
      break;
    case From::CatalogFolder: toFolder(); break;
    case From::CatalogPracticeChosen:
      toFolder();
      d.click(d.song.centreX, d.song.centreY);
      // The second button of the mode group, "Practice;without rhythm", so that the "Notes
      // per;step" stepper this row depends on is shown.
      d.click(AppProbe(d.app()).catalogScreen().modeGroup().buttons[1]);
      break;
    // Replay Same Note is switched off and the advanced page is closed with Select first. The
    // state then falls through to the same song load, start and wait as MemoryRepeating, so the
    // two states differ only in that setting.
    case From::MemoryReplayOff:
      d.key('X', true);
      d.click(AppProbe(d.app()).advancedPage().replay);
      d.click(AppProbe(d.app()).advancedPage().select);
      [[fallthrough]];
    case From::MemoryRepeating:
      d.loadSong(2);
      d.command(CommandKind::StopPlay, 1);
      // The wait lets the first demonstration finish, so the player's turn to repeat has begun
      // when the row acts.
      d.frames(8000);
      break;
    case From::LongFolder:
    case From::LongFolderPageTwo:
      toFolder();
      // Only the page-two state presses next, and it does so from inside the long folder that
      // toFolder has just entered.
      if (f == From::LongFolderPageTwo) d.click(AppProbe(d.app()).catalogScreen().grid()->nextButton());
      break;
    case From::GazeCheckDone:
      d.key('X', true);
      d.click(AppProbe(d.app()).advancedPage().gazeCheck);
      // Time for all five targets of the gaze check to pass, so the results and their Back and
      // Again buttons are on screen.
      d.frames(11000);
      break;
    // Distance to Volume is switched on in Options, and Advanced is opened from there. MIDI OUT is
    // switched on, and the two Selects close the advanced page and then the options page, in that
    // order, which brings the user back to the main screen.
    case From::MidiOutDistance:
      d.click(0.18f, 0.89f);  // "Options"
      d.click(AppProbe(d.app()).optionsPage().distanceToVolume);
      d.click(AppProbe(d.app()).optionsPage().advanced);
      d.click(AppProbe(d.app()).advancedPage().midiOut);
      d.click(AppProbe(d.app()).advancedPage().select);
      d.click(AppProbe(d.app()).optionsPage().select);
      break;
  }
  // The settling frames that every state ends with.
  d.frames(100);
}

// What a user can notice, read from the program.
struct Seen {
  // The name of the top page, as the checks compare it: "catalog", "options", "advanced", "main",
  // "gazeCheck".
  std::string page;
  bool parametersOpen = false, volumeOpen = false, hidden = false;
  bool songLoaded = false, stopPlay = false, paused = false, muted = false;
  // mode is the song snapshot's mode cast to int. tempoShown is the stepper's displayed value,
  // which the tempo rows compare against the rounded tempo.
  int mode = 0, tempoShown = 0, progress = 0, noteCounter = 0;
  float tempo = 0;
  double position = 0;
  int transpose = 0, keyCount = 0, firstNote = 0;
  bool semitones = false, midiOut = false;
  float rotation = 0;
  // Indexed by the AppSound::Level order that see reads in its loop, and named in the checks with
  // the Lv constants.
  int levels[5] = {};
  int user = 0, guide = 0;
  // A copy of the program's keyboard modes, so a check can compare any flag before and after the
  // action.
  KeyboardModes modes;
  bool helpView = false, fullscreen = false, locked = false, permanentAlt = false, forceMouse = false;
  int fixationSamples = 0;
  float dispersion = 0;
  bool silenceErrors = false, clickWithMouse = false;
  std::string quitLabel, hideLabel;
  // Both are read after the action. record is the live copy in the program, while saved is filled
  // only by runRow, from the file that the exit wrote. A row that must be stored checks saved, and
  // one that must not be stored checks record.
  ParameterRecord record;  // in memory; `saved` is what the exit wrote
  ParameterRecord saved;
  int keyNotes = -1;       // notes the gaze played on a key after the action (when probed)
  int keyVelocity = -1, keyChannel = -1;
  // fired, commands, markers and actionNotes stay empty or zero in the "before" Seen. runRow fills
  // them only in "after", from the report entries the action added.
  std::vector<std::string> fired;  // buttons fired by the action
  std::vector<std::string> commands;
  int markers = 0;         // song marker controllers sent
  int actionNotes = 0;     // the player's notes during the action
  int volumeControllers = 0, aftertouch = 0;  // MIDI CC 7 and channel pressure during the probe
  int bufferSize = 0;
  bool powerChords = false, chords = false, recordingFile = false;
  bool centreButton = false;  // a note button on the centre is offered
  std::vector<std::string> offered;  // the controls offered afterwards
};

// Reads, without acting, everything a row may check: pages, song run, routing, layout, levels,
// modes, gaze settings, toggles and the controls offered now. It takes the same full picture
// before and after the action, so any check can compare any field.
Seen see(AppDriver& d) {
  const AppProbe a(d.app());
  Seen s;
  s.page = a.topPage()->name();
  s.parametersOpen = a.mainScreen().parametersOpen();
  s.volumeOpen = a.mainScreen().volumeOpen();
  s.hidden = a.mainScreen().buttonsHidden();
  s.songLoaded = a.songRun().hasSong();
  // Held by reference for the reads below. Nothing runs frames while see is reading.
  const SongSnapshot& run = a.songRun().snapshot();
  s.stopPlay = run.stopPlay;
  s.paused = run.paused;
  s.mode = static_cast<int>(run.mode);
  s.tempo = run.tempo;
  s.position = run.position;
  s.progress = run.progressValue;
  s.noteCounter = run.noteCounter;
  s.tempoShown = a.mainScreen().songControls.tempo.value;
  // The routing flags are atomics, which are read with load.
  s.muted = a.play().routing().muted.load();
  s.midiOut = a.play().routing().midiOut.load();
  s.silenceErrors = a.play().routing().silenceErrors.load();
  s.transpose = a.parameters().record.transpose;
  s.keyCount = a.play().layout().keyCount();
  s.firstNote = a.parameters().record.firstNote;
  s.semitones = a.play().layout().params.semitonesOn;
  s.rotation = a.play().layout().rotation;
  // Five levels read by index, in the order that the Lv names follow.
  for (int i = 0; i < 5; ++i) s.levels[i] = a.sound().level(static_cast<AppSound::Level>(i));
  s.user = a.sound().userIndex();
  s.guide = a.sound().guideIndex();
  s.modes = a.modes();
  s.helpView = a.modes().helpView;
  s.fullscreen = d.session().window().isFullscreen();
  s.locked = a.buttonsLocked();
  s.permanentAlt = a.permanentAlt();
  s.forceMouse = a.gaze().forceMouse();
  s.fixationSamples = a.gaze().filter().fixationSamples();
  s.dispersion = a.gaze().dispersionFactor();
  s.clickWithMouse = a.advancedPage().clickWithMouse.selected;
  s.bufferSize = a.sound().output().bufferSize();
  s.powerChords = a.play().selector().options.powerChords;
  s.chords = a.play().selector().options.chords;
  // Tells whether the Record Gaze file is in the user folder, not whether it has any content.
  s.recordingFile = std::filesystem::exists(d.userFolder() / "gazeRecording.csv");
  // Every control offered now is listed by name, and the "next", "previous", "Back" and "Again"
  // rows check these names.
  for (const OfferedTarget& t : d.offered()) {
    s.offered.push_back(t.name);
    // An unnamed target centred within one pixel of the window's middle counts as the centre note
    // button. On 1366 by 768 the middle is (683, 384), so a target at (683.4, 384.2) counts and
    // one at (685, 384) does not.
    if (t.name.empty() && std::fabs(t.centre.x - d.width() / 2.0f) < 1 && std::fabs(t.centre.y - d.height() / 2.0f) < 1)
      s.centreButton = true;
  }
  // The in-memory record, taken last. saved stays default-constructed until runRow reads the file
  // the exit wrote.
  s.record = a.parameters().record;
  return s;
}

using Check = std::function<std::string(const Seen& before, const Seen& after)>;

// True when name is one of names. It is used on the offered controls, where order does not matter.
bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A check's verdict: empty when it holds.
std::string want(bool holds, const std::string& what) { return holds ? std::string() : what; }

// Click clicks a control's centre. Dwell rests the gaze on it for 1300. Key presses a key, with
// Alt or without. DwellFirstKey rests the gaze for 1500 on the key of the song's first entry.
enum class Act { Click, Dwell, Key, DwellFirstKey };
// LookAtKey adds a second step after the action: a look of 400 at key three, whose notes and MIDI
// controllers fill the key and MIDI fields of "after".
enum class Probe { None, LookAtKey };

// runRow picks the first of these that applies: a key, the first key's dwell, button when it is
// set, and otherwise the target's name. A Click with button set ignores target, except as the text
// of its fault.
struct Action {
  Act act = Act::Click;
  std::string target;  // a control's name as it is set up (';' line breaks)
  int key = 0;
  bool alt = false;
  // For controls without a fixed name (grid entries): the button itself.
  std::function<const DwellButton*(App&)> button;
};
// Aggregate order fills act and target. The key stays 0, alt stays false, and button stays empty,
// so runRow looks the control up by name.
Action click(std::string name) { return {Act::Click, std::move(name)}; }
// For grid entries that have no fixed name. what is only the text of the fault when b returns
// null.
Action clickButton(std::string what, std::function<const DwellButton*(App&)> b) {
  Action a{Act::Click, std::move(what)};
  a.button = std::move(b);
  return a;
}
// The gaze rests on the key of the song's first entry (its note button).
Action dwellOnFirstKey() { return {Act::DwellFirstKey, "the first entry's key"}; }
// A dwell needs no click: the gaze rests on the named control long enough for it to fire.
Action dwell(std::string name) { return {Act::Dwell, std::move(name)}; }
// The target stays empty, because runRow sends a Key action straight to d.key without a lookup.
Action altKey(int k) { return {Act::Key, {}, k, true}; }
Action plainKey(int k) { return {Act::Key, {}, k, false}; }

// One line of the guide. runRow restarts the program for each row, reaches from, acts, optionally
// probes, and hands both Seens to check, whose empty answer means the row holds.
struct Row {
  std::string control;
  From from;
  Action action;
  Check check;
  Probe probe = Probe::None;
  std::string settings;  // lines added to "settings.txt"
};

// Unscoped, so the names index Seen::levels directly. Their order has to match the AppSound::Level
// order that see uses, or each check would read another level.
enum Lv { kMaster, kUser, kHelp, kMetronome, kAccompaniment };

// The rows. Steppers appear as "caption+" and "caption-".
std::vector<Row> effectTable() {
  using S = const Seen&;
  // Each row starts from a fresh start, because runRow calls d.start, so no row depends on one
  // before it. The order only makes the table read as a tour of the screens.
  return {
      // ---- main screen, free play
      {"Catalog", From::FreePlay, dwell("Catalog"), [](S, S a) { return want(a.page == "catalog", "the catalog opens"); }},
      {"Options", From::FreePlay, dwell("Options"), [](S, S a) { return want(a.page == "options", "the options page opens"); }},
      {"Parameters", From::FreePlay, click("Parameters"),
       [](S, S a) { return want(a.parametersOpen, "the parameters page opens"); }},
      {"Parameters again", From::ParametersPage, click("Parameters"),
       [](S, S a) { return want(!a.parametersOpen, "the parameters page closes"); }},
      {"Volume", From::FreePlay, click("Volume"), [](S, S a) { return want(a.volumeOpen, "the volume page opens"); }},
      {"Volume again", From::VolumePage, click("Volume"),
       [](S, S a) { return want(!a.volumeOpen, "the volume page closes"); }},
      {"Mute", From::FreePlay, click("Mute"),
       [](S, S a) { return want(a.muted && a.keyNotes == 0, "muted: a look at a key plays nothing"); },
       Probe::LookAtKey},
      {"octave+", From::FreePlay, click("octave+"), [](S b, S a) { return want(a.transpose == b.transpose + 12, "an octave up"); }},
      {"octave-", From::FreePlay, click("octave-"), [](S b, S a) { return want(a.transpose == b.transpose - 12, "an octave down"); }},
      {"a key of the ring", From::FreePlay, click("Volume"),  // the page leaves the keyboard playable
       [](S, S a) { return want(a.keyNotes == 1 && a.keyVelocity > 0 && a.keyChannel >= 0, "a look plays one note"); },
       Probe::LookAtKey},
      // ---- parameters page
      {"transpose+", From::ParametersPage, click("transpose+"),
       [](S b, S a) { return want(a.saved.transpose == b.record.transpose + 1, "transpose +1, saved"); }},
      {"transpose-", From::ParametersPage, click("transpose-"),
       [](S b, S a) { return want(a.saved.transpose == b.record.transpose - 1, "transpose -1, saved"); }},
      {"size+", From::ParametersPage, click("size+"),
       [](S b, S a) { return want(a.keyCount == b.keyCount + 1 && a.saved.numberOfKeys == a.keyCount, "a key more, saved"); }},
      {"size-", From::ParametersPage, click("size-"),
       [](S b, S a) { return want(a.keyCount == b.keyCount - 1 && a.saved.numberOfKeys == a.keyCount, "a key fewer, saved"); }},
      {"first note+", From::ParametersPage, click("first note+"),
       [](S b, S a) { return want(a.saved.firstNote == b.record.firstNote + 1, "the next first note, saved"); }},
      {"first note-", From::ParametersPage, click("first note-"),
       [](S, S a) { return want(a.saved.firstNote == 6, "first note wraps to 6, saved"); }},
      {"semitones", From::ParametersPage, click("semitones"),
       [](S b, S a) { return want(a.semitones != b.semitones && a.saved.semitonesShown == a.semitones, "semitone keys toggle, saved"); }},
      {"a scale", From::ParametersPage, click("Natural Minor"),
       [](S, S a) { return want(!a.semitones && !a.saved.semitonesShown, "the scale is chosen, semitones off"); }},
      {"a chord set", From::ParametersPage, click("Triads"),
       [](S, S a) { return want(!a.semitones && !a.saved.semitonesShown && a.keyCount > 0, "the chord set's keys, semitones off"); }},
      // ---- volume page
      {"Master+", From::VolumePage, click("Master+"), [](S b, S a) { return want(a.levels[kMaster] == b.levels[kMaster] + 1, "master +1"); }},
      {"Master-", From::VolumePage, click("Master-"), [](S b, S a) { return want(a.levels[kMaster] == b.levels[kMaster] - 1, "master -1"); }},
      {"User-", From::VolumePage, click("User-"), [](S b, S a) { return want(a.levels[kUser] == b.levels[kUser] - 1, "user -1"); }},
      {"Help-", From::VolumePage, click("Help-"), [](S b, S a) { return want(a.levels[kHelp] == b.levels[kHelp] - 1, "help -1"); }},
      {"Metronome-", From::VolumePage, click("Metronome-"),
       [](S b, S a) { return want(a.levels[kMetronome] == b.levels[kMetronome] - 1, "metronome -1"); }},
      {"Accompaniment+", From::VolumePageWithSong, click("Accompaniment+"),
       [](S b, S a) { return want(a.levels[kAccompaniment] == b.levels[kAccompaniment] + 1, "accompaniment +1"); }},
      // ---- a song with rhythm
      {"Stop/Play", From::RhythmSong, click("Stop/Play"), [](S, S a) { return want(a.stopPlay, "the run starts"); }},
      {"Stop/Play again", From::RhythmPlaying, click("Stop/Play"), [](S, S a) { return want(!a.stopPlay, "the run stops"); }},
      {"Tempo+", From::RhythmSong, click("Tempo+"),
       [](S b, S a) { return want(a.tempo == b.tempo + 5 && a.tempoShown == std::lround(a.tempo) && b.tempoShown == std::lround(b.tempo),
                                  "the song's tempo +5, shown by the stepper"); }},
      {"Tempo-", From::RhythmSong, click("Tempo-"), [](S b, S a) { return want(a.tempo == b.tempo - 5 && a.tempoShown == std::lround(a.tempo), "tempo -5"); }},
      {"Pause", From::RhythmPlaying, click("Pause"),
       [](S, S a) { return want(a.paused && a.muted && a.keyNotes == 0, "paused and muted"); }, Probe::LookAtKey},
      {"Pause again", From::RhythmPaused, click("Pause"),
       [](S, S a) { return want(!a.paused && !a.muted, "resumed, not muted"); }},
      {"+5 sec", From::RhythmPaused, click("+5 sec"), [](S b, S a) { return want(a.position > b.position + 1, "the song moves on"); }},
      {"-5 sec", From::RhythmPaused, click("-5 sec"), [](S b, S a) { return want(a.position < b.position, "the song moves back"); }},
      {"+20 sec", From::RhythmPaused, click("+20 sec"), [](S b, S a) { return want(a.position > b.position + 4, "the song moves on"); }},
      {"-20 sec", From::RhythmPaused, click("-20 sec"), [](S b, S a) { return want(a.position <= b.position, "the song moves back"); }},
      {"Mute during a song", From::RhythmPlaying, click("Mute"),
       [](S, S a) { return want(a.muted && a.keyNotes == 0, "a look at a key plays nothing"); }, Probe::LookAtKey},
      {"a key before the run starts", From::RhythmSong, click("Volume"),
       [](S, S a) { return want(a.keyNotes == 0, "no gaze notes before Stop/Play"); }, Probe::LookAtKey},
      {"a key while the run plays", From::RhythmPlaying, click("Volume"),
       [](S, S a) { return want(a.keyNotes >= 1, "the gaze plays"); }, Probe::LookAtKey},
      {"Catalog with a song", From::RhythmSong, click("Catalog"), [](S, S a) { return want(a.page == "catalog", "the catalog opens"); }},
      // ---- practice without rhythm
      {"Progress+", From::PracticeSong, click("Progress+"), [](S b, S a) { return want(a.progress == b.progress + b.record.notesPerStep, "a step on"); }},
      {"Progress-", From::PracticeSong, click("Progress-"), [](S, S a) { return want(a.progress == 0, "stays at the start"); }},
      {"Stop/Play (practice)", From::PracticeSong, click("Stop/Play"), [](S, S a) { return want(a.stopPlay, "the practice starts"); }},
      {"octave+ (hidden)", From::ButtonsHidden, click("octave+"), [](S b, S a) { return want(a.transpose == b.transpose + 12, "an octave up"); }},
      {"x5", From::PracticeSong, click("x5"), [](S, S a) { return want(std::find(a.commands.begin(), a.commands.end(), "X5Set 1") != a.commands.end(), "x5 on"); }},
      {"Undo", From::PracticePlaying, click("Undo"),
       [](S b, S a) { return want(a.noteCounter == b.noteCounter, "nothing to undo at the start"); }},
      {"Hide Buttons", From::PracticeSong, click("Hide Buttons"),
       [](S, S a) { return want(!a.hidden, "asks first (Are you sure?)"); }},
      {"Show Buttons", From::ButtonsHidden, click("Hide Buttons"), [](S, S a) { return want(a.hidden, "asks first"); }},
      // ---- memory game
      {"Just New", From::MemorySong, click("Just New"),
       [](S, S a) { return want(std::find(a.commands.begin(), a.commands.end(), "JustNew 0") != a.commands.end(), "a demonstration of the new notes"); }},
      {"a note button", From::MemoryRepeating, dwellOnFirstKey(),
       [](S b, S a) { return want(a.actionNotes == 1 && a.noteCounter != b.noteCounter, "the key sounds and counts"); }},
      {"the centre note button", From::MemoryReplayOff, dwellOnFirstKey(),
       [](S, S a) { return want(a.actionNotes == 1 && a.centreButton && !a.record.replaySameNote,
                                "after a key, the centre is offered for the repeated note, even with Replay off"); }},
      // ---- catalog
      {"Quit", From::Catalog, click("Quit"), [](S, S a) { return want(a.page == "catalog", "asks again first"); }},
      {"a folder then Select", From::Catalog, click("Select"), [](S, S a) { return want(a.page == "main", "Play Free chosen: the page closes"); }},
      {"Play with rhythm", From::CatalogSongChosen, click("Play;with rhythm"), [](S, S a) { return want(a.mode == 0, "mode 0"); }},
      {"Practice without rhythm", From::CatalogSongChosen, click("Practice;without rhythm"),
       [](S, S a) { return want(a.mode == 1, "mode 1"); }},
      {"Memory game", From::CatalogSongChosen, click("Memory;game"), [](S, S a) { return want(a.mode == 2, "mode 2"); }},
      {"Visual Guide", From::CatalogSongChosen, click("Visual Guide"),
       [](S b, S a) { return want(a.modes.visualGuide != b.modes.visualGuide, "the visual guide toggles"); }},
      {"Audio Guide", From::CatalogSongChosen, click("Audio Guide"),
       [](S b, S a) { return want(a.modes.audioGuide != b.modes.audioGuide, "the audio guide toggles"); }},
      {"Silence Errors", From::CatalogSongChosen, click("Silence Errors"),
       [](S, S a) { return want(a.silenceErrors, "wrong notes are silenced"); }},
      {"Notes per step+", From::CatalogPracticeChosen, click("Notes per;step+"),
       [](S b, S a) { return want(a.saved.notesPerStep == b.record.notesPerStep + 1, "one more, saved"); }},
      {"transpose+ (catalog)", From::CatalogSongChosen, click("transpose+"),
       [](S b, S a) { return want(a.record.transpose == b.record.transpose + 1, "transpose +1"); }},
      {"a song, then Select", From::CatalogSongChosen, click("Select"),
       [](S, S a) { return want(a.songLoaded && a.page == "main", "the song is loaded"); }},
      {"a folder entry", From::Catalog,
       clickButton("the first folder", [](App& app) { return &AppProbe(app).catalogScreen().grid()->entryButtons().front(); }),
       [](S, S a) { return want(a.page == "catalog" && std::find(a.offered.begin(), a.offered.end(), "Back") == a.offered.end(), "chosen; Select enters it"); }},
      {"next", From::LongFolder, click("next"),
       [](S, S a) { return want(has(a.offered, "Song number 14") && !has(a.offered, "Level 1;Song number 1"), "the next thirteen songs"); }},
      {"previous", From::LongFolderPageTwo, click("previous"),
       [](S, S a) { return want(has(a.offered, "Level 1;Song number 1") && !has(a.offered, "previous"), "back to the first page"); }},
      {"Back", From::CatalogFolder, click("Back"),
       [](S, S a) { return want(std::find(a.offered.begin(), a.offered.end(), "Back") == a.offered.end(), "back at the top folder"); }},
      // ---- options page
      {"an instrument", From::Options,
       clickButton("the second instrument", [](App& app) { return &AppProbe(app).optionsPage().grid.at(1); }),
       [](S b, S a) { return want(a.user != b.user, "the player's instrument changes"); }},
      {"Reverb", From::Options, click("Reverb"), [](S b, S a) { return want(a.record.reverb != b.record.reverb, "reverb toggles"); }},
      {"chords", From::Options, click("chords"), [](S b, S a) { return want(a.chords != b.chords, "chords toggle in note selection"); }},
      {"Distance to Volume", From::Options, click("Distance to;Volume ON/OFF"),
       [](S b, S a) { return want(a.saved.distanceControlsVolume != b.record.distanceControlsVolume, "saved"); }},
      {"Fullscreen", From::Options, click("Fullscreen"), [](S b, S a) { return want(a.fullscreen != b.fullscreen, "full screen toggles"); }},
      {"Advanced", From::Options, click("Advanced"), [](S, S a) { return want(a.page == "advanced", "the advanced page opens"); }},
      {"Select (options)", From::Options, click("Select"), [](S, S a) { return want(a.page == "main", "the page closes"); }},
      // ---- advanced page: every toggle writes its stored value
      {"Select (advanced)", From::Advanced, click("Select"), [](S, S a) { return want(a.page != "advanced", "the page closes"); }},
      {"MIDI OUT", From::Advanced, click("MIDI OUT"), [](S, S a) { return want(a.midiOut, "notes go to the MIDI port"); }},
      {"MIDI OUT, a key", From::AdvancedMidiOut, click("Select"),
       [](S, S a) { return want(a.keyNotes >= 1 && a.keyChannel >= 1, "the gaze's note leaves on the instrument's channel"); },
       Probe::LookAtKey},
      {"the controller menu's start", From::MidiOutDistance, click("Volume"),
       [](S, S a) { return want(a.volumeControllers > 0 && a.aftertouch == 0, "cc7 on, aftertouch off, from the start"); },
       Probe::LookAtKey, "midicc_distance 7"},
      {"bufferSize+", From::Advanced, click("bufferSize+"), [](S b, S a) { return want(a.bufferSize == 2 * b.bufferSize, "doubled"); }},
      {"bufferSize-", From::Advanced, click("bufferSize-"), [](S b, S a) { return want(a.bufferSize == b.bufferSize / 2, "halved"); }},
      {"Power Chords", From::Advanced, click("Power;Chords"), [](S b, S a) { return want(a.powerChords != b.powerChords, "power chords"); }},
      {"notation", From::Advanced, click("Notation;OFF"), [](S b, S a) { return want(a.saved.notation != b.record.notation, "the next notation, saved"); }},
      {"Record Gaze", From::Advanced, click("Record;Gaze"), [](S, S a) { return want(a.recordingFile, "gazeRecording.csv is written"); }},
      {"Replay Same Note", From::Advanced, click("Replay Same Note ON/OFF"),
       [](S b, S a) { return want(a.saved.replaySameNote != b.record.replaySameNote, "saved"); }},
      {"short Line", From::Advanced, click("short Line"),
       [](S b, S a) { return want(a.saved.shortGuideLine != b.record.shortGuideLine, "saved"); }},
      {"Flashing Visual Help", From::Advanced, click("Flashing;Visual Help"),
       [](S b, S a) {
         // Both must change: the stored setting and the live flashing mode. This differs from
         // Alt+T, which flips the live mode and leaves the record as it was.
         return want(a.saved.flashingVisualHelp != b.record.flashingVisualHelp && a.modes.flashing != b.modes.flashing,
                     "saved, and the guidance flashes now");
       }},
      {"3rd", From::Advanced, click("3rd"), [](S b, S a) { return want(a.saved.addThird != b.record.addThird, "saved"); }},
      {"5th", From::Advanced, click("5th"), [](S b, S a) { return want(a.saved.addFifth != b.record.addFifth, "saved"); }},
      {"7th", From::Advanced, click("7th"), [](S b, S a) { return want(a.saved.addSeventh != b.record.addSeventh, "saved"); }},
      {"Click with Mouse", From::Advanced, click("Click;with Mouse"),
       [](S b, S a) {
         // The stored value and the live mode both flip here, unlike Alt+k, whose row requires the
         // saved value to stay what it was.
         return want(a.saved.clickWithMouse != b.record.clickWithMouse && a.modes.clickWithMouse != b.modes.clickWithMouse,
                     "saved, and clicks act now");
       }},
      {"Lyrics on Notes", From::Advanced, click("Lyrics;on Notes"),
       [](S b, S a) { return want(a.saved.lyricsOnNotes != b.record.lyricsOnNotes, "saved"); }},
      {"Dwell Time Notes", From::Advanced, click("Dwell Time;Notes"),
       [](S b, S a) { return want(a.saved.dwellTimeForNotes != b.record.dwellTimeForNotes, "saved"); }},
      {"Smooth key Velocity", From::Advanced, click("Smooth key;Velocity"),
       [](S b, S a) { return want(a.saved.smoothKeyVelocity != b.record.smoothKeyVelocity, "saved"); }},
      {"Rotate", From::Advanced, click("Rotate -90\xEF\xBF\xBD"),
       [](S b, S a) { return want(a.saved.circleRotated != b.record.circleRotated && a.rotation != b.rotation, "the ring turns, saved"); }},
      {"Gaze Check", From::Advanced, click("Gaze;Check"), [](S, S a) { return want(a.page == "gazeCheck", "the gaze check's targets"); }},
      {"Back (gaze check)", From::GazeCheckDone, click("Back"), [](S, S a) { return want(a.page == "advanced", "back to the advanced page"); }},
      {"Again", From::GazeCheckDone, click("Again"),
       [](S, S a) { return want(a.page == "gazeCheck" && !has(a.offered, "Back"), "the targets again, no buttons meanwhile"); }},
      {"Factory Reset", From::Advanced, click("Factory Reset"), [](S, S a) { return want(a.page == "advanced", "asks again first"); }},
      {"dwell Time+", From::Advanced, click("dwell Time;x 100 ms+"),
       [](S b, S a) { return want(a.saved.dwellTime == b.record.dwellTime + 1, "saved"); }},
      {"Button Alive+", From::Advanced, click("Button Alive;x 100 ms+"),
       [](S b, S a) { return want(a.saved.buttonAliveTime == b.record.buttonAliveTime + 1, "saved"); }},
      {"velocity sensitivity+", From::Advanced, click("velocity;sensitivity+"),
       [](S b, S a) { return want(a.saved.velocitySensitivity == b.record.velocitySensitivity + 1, "saved"); }},
      {"Gaze Responsiveness+", From::Advanced, click("Gaze Responsiveness;low value->high respons.+"),
       [](S b, S a) { return want(a.saved.gazeResponsiveness == b.record.gazeResponsiveness + 1 && a.fixationSamples == a.saved.gazeResponsiveness, "saved, applied"); }},
      {"Outer Radius-", From::Advanced, click("Outer Radius-"),
       [](S b, S a) { return want(a.saved.outerRadiusFactor < b.record.outerRadiusFactor, "saved"); }},
      {"Inner Radius-", From::Advanced, click("Inner Radius-"),
       [](S b, S a) { return want(a.saved.innerRadiusFactor < b.record.innerRadiusFactor, "saved"); }},
      {"Semitones Radius+", From::Advanced, click("Semitones Radius+"),
       [](S b, S a) { return want(a.saved.semitonesRadiusFactor > b.record.semitonesRadiusFactor, "saved"); }},
      // ---- shortcuts (Alt unless said otherwise)
      {"Alt+space", From::RhythmSong, altKey(' '), [](S, S a) { return want(a.stopPlay, "Stop/Play"); }},
      {"Alt+1", From::RhythmSong, altKey('1'),
       [](S b, S a) { return want(a.tempo == b.tempo + 5 && a.tempoShown == std::lround(a.tempo), "tempo +5, the stepper follows"); }},
      {"Alt+q", From::RhythmSong, altKey('q'),
       [](S b, S a) { return want(a.tempo == b.tempo - 5 && a.tempoShown == std::lround(a.tempo), "tempo -5, the stepper follows"); }},
      {"Alt+2", From::FreePlay, altKey('2'), [](S b, S a) { return want(a.keyCount == b.keyCount + 1, "a key more"); }},
      {"Alt+w", From::FreePlay, altKey('w'), [](S b, S a) { return want(a.keyCount == b.keyCount - 1, "a key fewer"); }},
      {"Alt+3", From::FreePlay, altKey('3'), [](S b, S a) { return want(a.firstNote == b.firstNote + 1, "next first note"); }},
      {"Alt+e", From::FirstNoteRaised, altKey('e'), [](S b, S a) { return want(a.firstNote == b.firstNote - 1, "previous first note"); }},
      {"Alt+5", From::FreePlay, altKey('5'), [](S b, S a) { return want(a.transpose == b.transpose + 1, "transpose +1"); }},
      {"Alt+t", From::FreePlay, altKey('t'), [](S b, S a) { return want(a.transpose == b.transpose - 1, "transpose -1"); }},
      {"Alt+7", From::FreePlay, altKey('7'), [](S b, S a) { return want(a.levels[kUser] == b.levels[kUser] + 1, "user +1"); }},
      {"Alt+u", From::FreePlay, altKey('u'), [](S b, S a) { return want(a.levels[kUser] == b.levels[kUser] - 1, "user -1"); }},
      {"Alt+8", From::FreePlay, altKey('8'), [](S b, S a) { return want(a.levels[kHelp] == std::min(b.levels[kHelp] + 1, 10), "help +1 (at most 10)"); }},
      {"Alt+i", From::FreePlay, altKey('i'), [](S b, S a) { return want(a.levels[kHelp] == b.levels[kHelp] - 1, "help -1"); }},
      {"Alt+9", From::FreePlay, altKey('9'), [](S b, S a) { return want(a.levels[kMetronome] == b.levels[kMetronome] + 1, "metronome +1"); }},
      {"Alt+o", From::FreePlay, altKey('o'), [](S b, S a) { return want(a.levels[kMetronome] == b.levels[kMetronome] - 1, "metronome -1"); }},
      {"Alt+0", From::FreePlay, altKey('0'),
       [](S b, S a) { return want(a.levels[kAccompaniment] == b.levels[kAccompaniment] + 1, "accompaniment +1"); }},
      {"Alt+p", From::FreePlay, altKey('p'),
       [](S b, S a) { return want(a.levels[kAccompaniment] == b.levels[kAccompaniment] - 1, "accompaniment -1"); }},
      {"Alt+<", From::FreePlay, altKey('<'), [](S b, S a) { return want(a.fixationSamples == b.fixationSamples - 1 || b.fixationSamples == 2, "fewer fixation samples"); }},
      {"Alt+>", From::FreePlay, altKey('>'), [](S b, S a) { return want(a.fixationSamples == b.fixationSamples + 1, "more fixation samples"); }},
      {"Alt+C", From::FreePlay, altKey('C'), [](S b, S a) { return want(a.modes.colouredChronometer != b.modes.colouredChronometer, "coloured chronometer"); }},
      {"Alt+D", From::FreePlay, altKey('D'), [](S b, S a) { return want(a.modes.debugInfo != b.modes.debugInfo, "debug overlay"); }},
      {"Alt+H", From::FreePlay, altKey('H'), [](S b, S a) { return want(a.modes.audioGuide != b.modes.audioGuide, "audio guide"); }},
      {"Alt+L", From::FreePlay, altKey('L'), [](S b, S a) { return want(a.modes.interfaceSuspended != b.modes.interfaceSuspended, "interface suspended"); }},
      {"Alt+M", From::FreePlay, altKey('M'), [](S b, S a) { return want(a.modes.metronomeView != b.modes.metronomeView, "next metronome view"); }},
      {"Alt+R", From::FreePlay, altKey('R'), [](S b, S a) { return want(a.rotation != b.rotation, "the ring turns"); }},
      {"Alt+S", From::FreePlay, altKey('S'), [](S b, S a) { return want(a.modes.metronomeToMidi != b.modes.metronomeToMidi, "metronome to MIDI"); }},
      {"Alt+T", From::FreePlay, altKey('T'), [](S b, S a) { return want(a.modes.flashing != b.modes.flashing && a.record.flashingVisualHelp == b.record.flashingVisualHelp, "flashing, not stored"); }},
      {"Alt+X", From::FreePlay, altKey('X'), [](S, S a) { return want(a.page == "advanced", "the advanced page"); }},
      {"Alt+a", From::FreePlay, altKey('a'), [](S b, S a) { return want(a.record.innerRadiusFactor > b.record.innerRadiusFactor, "inner radius up"); }},
      {"Alt+z", From::FreePlay, altKey('z'), [](S b, S a) { return want(a.record.innerRadiusFactor < b.record.innerRadiusFactor, "inner radius down"); }},
      {"Alt+s", From::FreePlay, altKey('s'), [](S b, S a) { return want(a.record.outerRadiusFactor > b.record.outerRadiusFactor, "outer radius up"); }},
      {"Alt+x", From::FreePlay, altKey('x'), [](S b, S a) { return want(a.record.outerRadiusFactor < b.record.outerRadiusFactor, "outer radius down"); }},
      {"Alt+b", From::FreePlay, altKey('b'), [](S b, S a) { return want(a.dispersion != b.dispersion, "dispersion down"); }},
      {"Alt+g", From::FreePlay, altKey('g'), [](S b, S a) { return want(a.dispersion != b.dispersion, "dispersion up"); }},
      {"Alt+c", From::RhythmSong, altKey('c'),
       [](S b, S a) { return want(a.modes.visualHelpSpeed != b.modes.visualHelpSpeed || b.modes.visualHelpSpeed >= 0.124f, "guide lead +1/64, at most the shortest note"); }},
      {"Alt+d", From::RhythmSong, altKey('d'),
       [](S b, S a) { return want(std::fabs(a.modes.visualHelpSpeed - (b.modes.visualHelpSpeed - 1.0f / 64)) < 1e-6f, "guide lead -1/64"); }},
      {"Alt+f", From::FreePlay, altKey('f'), [](S b, S a) { return want(a.fullscreen != b.fullscreen, "full screen"); }},
      {"Alt+h", From::FreePlay, altKey('h'), [](S b, S a) { return want(a.helpView != b.helpView, "the help view"); }},
      {"Alt+j", From::FreePlay, altKey('j'), [](S b, S a) { return want(a.modes.visualGuide != b.modes.visualGuide, "visual guide"); }},
      {"Alt+k", From::FreePlay, altKey('k'),
       [](S b, S a) { return want(a.clickWithMouse != b.clickWithMouse && a.saved.clickWithMouse == b.record.clickWithMouse, "click with mouse, not stored"); }},
      {"Alt+l", From::FreePlay, altKey('l'), [](S b, S a) { return want(a.locked != b.locked, "buttons locked"); }},
      {"Alt+m", From::FreePlay, altKey('m'), [](S b, S a) { return want(a.forceMouse != b.forceMouse, "the mouse is forced"); }},
      {"Alt+n", From::FreePlay, altKey('n'), [](S b, S a) { return want(a.modes.gazeCircle != b.modes.gazeCircle, "gaze circle"); }},
      {"Alt+r", From::RhythmPlaying, altKey('r'), [](S, S a) { return want(!a.stopPlay && a.songLoaded, "the song reloads, stopped"); }},
      {"Alt+v", From::FreePlay, altKey('v'), [](S b, S a) { return want(a.modes.slaveMode != b.modes.slaveMode, "slave mode"); }},
      {"p", From::FreePlay, plainKey('p'), [](S, S a) { return want(a.markers == 1, "song marker 115 on MIDI"); }},
      {"s", From::FreePlay, plainKey('s'), [](S, S a) { return want(a.markers == 1, "song marker 116 on MIDI"); }},
      {"right arrow", From::RhythmPaused, plainKey(kKeyRight), [](S b, S a) { return want(a.position > b.position, "seek forward"); }},
      {"left arrow", From::RhythmPaused, plainKey(kKeyLeft), [](S b, S a) { return want(a.position < b.position, "seek back"); }},
  };
}

// The look the probe uses: the middle of key 3.
Point keyThree(App& app) { return AppProbe(app).play().layout().keyPoint(3); }

// Runs one row and returns its fault, or an empty string. It starts the program with the row's
// settings, reaches the state, reads it, acts, collects what the action added to the report and
// the MIDI output, probes if asked, ends the session so the settings are written, reads them back
// and runs the check.
std::string runRow(AppDriver& d, const Row& row) {
  // This is set before start, so the driver builds the folder of 40 songs only for the two states
  // that page through it.
  d.longCatalog = row.from == From::LongFolder || row.from == From::LongFolderPageTwo;
  // A fresh program for each row, at the size that the checks' pixel example assumes, with the
  // row's extra settings lines, if any.
  d.start(1366, 768, row.settings);
  reach(d, row.from);
  const Seen before = see(d);
  // The report only grows during a session, so these three sizes mark where the action's own
  // notes, dwell fires and commands begin.
  const size_t notesBefore = d.session().report().notes.size();
  const size_t firesBefore = d.session().report().dwellFires.size();
  const size_t commandsBefore = d.session().report().commands.size();
  if (row.action.act == Act::Key) {
    d.key(row.action.key, row.action.alt);
  } else if (row.action.act == Act::DwellFirstKey) {
    // The key is looked up at the time of the action, from the snapshot's first entry. In the
    // memory game this is the key the song asks for next.
    d.look(AppProbe(d.app()).play().layout().keyPoint(AppProbe(d.app()).songRun().snapshot().firstKey), 1500);
  } else if (row.action.button) {
    const DwellButton* b = row.action.button(d.app());
    // A grid that has no such entry is reported as a fault of this row, not a crash.
    if (!b) return row.action.target + " is missing";
    d.click(*b);
  } else {
    const OfferedTarget* t = d.target(row.action.target);
    // A control that is not on screen in this state fails the row. This is what makes a control
    // without a writable row show up.
    if (!t) return "\"" + row.action.target + "\" is not offered";
    const Point c = t->centre;
    if (row.action.act == Act::Click) {
      // click takes fractions of the window, so the centre in pixels is divided by the size. For
      // example, (683, 384) on 1366 by 768 becomes (0.5, 0.5).
      d.click(c.x / static_cast<float>(d.width()), c.y / static_cast<float>(d.height()));
    } else {
      // A dwell: the gaze rests on the control's centre for 1300 instead of clicking it.
      d.look(c, 1300);
    }
  }
  // Not const, because the action's report entries are added to it below.
  Seen after = see(d);
  const PlayReport& r = d.session().report();
  for (size_t i = firesBefore; i < r.dwellFires.size(); ++i) after.fired.push_back(r.dwellFires[i].name);
  // Source 1 marks the player's own notes, so guide and accompaniment notes are not counted as the
  // action's.
  for (size_t i = notesBefore; i < r.notes.size(); ++i)
    if (r.notes[i].on && r.notes[i].source == 1) ++after.actionNotes;
  for (size_t i = commandsBefore; i < r.commands.size(); ++i)
    after.commands.push_back(r.commands[i].name + " " + std::to_string(r.commands[i].value));
  // Song markers are counted in two ways and summed: as note-ons 115 or 116 on channel 0 in the
  // report, and as controllers 115 or 116 sent to the MIDI output. The "p" and "s" rows expect
  // exactly one, so a marker sent both ways would fail them.
  for (size_t i = notesBefore; i < r.notes.size(); ++i)
    if (r.notes[i].on && r.notes[i].channel == 0 && (r.notes[i].note == 115 || r.notes[i].note == 116)) ++after.markers;
  // This counts the whole MIDI log of the session, not only what the action sent. Earlier markers
  // would add to it.
  after.markers += static_cast<int>(std::count_if(d.session().midiOut().sent.begin(), d.session().midiOut().sent.end(),
                                                  [](const std::vector<uint8_t>& m) {
                                                    // A three-byte message whose high nibble is 0xB, a
                                                    // control change on any of the 16 channels, naming
                                                    // controller 115 or 116.
                                                    return m.size() == 3 && (m[0] & 0xF0) == 0xB0 && (m[1] == 115 || m[1] == 116);
                                                  }));
  // The probe runs after "after" has been read, so its own notes do not count as the action's, and
  // before finish, while the program still plays.
  if (row.probe == Probe::LookAtKey) {
    // Baselines, so that only the look's notes and MIDI messages are counted.
    const size_t from = d.session().report().notes.size();
    const size_t midiFrom = d.session().midiOut().sent.size();
    d.look(keyThree(d.app()), 400);
    // 0 from here on means "probed and nothing played", while an unprobed row keeps -1.
    after.keyNotes = 0;
    for (size_t i = from; i < r.notes.size(); ++i) {
      if (!r.notes[i].on || r.notes[i].source != 1) continue;
      ++after.keyNotes;
      // With more than one note, the velocity and channel are those of the last note-on.
      after.keyVelocity = r.notes[i].velocity;
      after.keyChannel = r.notes[i].channel;
    }
    const auto& sent = d.session().midiOut().sent;
    for (size_t i = midiFrom; i < sent.size(); ++i) {
      // Controller 7 is channel volume. A status of 0xD0 to 0xDF is channel pressure, the
      // aftertouch that the "controller menu's start" row requires to stay off.
      if (sent[i].size() == 3 && (sent[i][0] & 0xF0) == 0xB0 && sent[i][1] == 7) ++after.volumeControllers;
      if (!sent[i].empty() && (sent[i][0] & 0xF0) == 0xD0) ++after.aftertouch;
    }
  }
  // Ends the session, which writes the settings file. Reading it any earlier would give the values
  // from before the row.
  d.session().finish();
  PersistedParameters saved;
  std::ostringstream log;
  // When the file cannot be read, after.saved stays default-constructed, and every check on saved
  // compares against those defaults.
  if (saved.importFile((d.userFolder() / kSettingsFileName).string(), log)) after.saved = saved.record;
  // Each check sees the whole state before and after, so a check can require a change, a relation
  // between fields, or that something stayed the same.
  return row.check(before, after);
}

// One driver serves every row, and runRow restarts it each time. A fault is collected rather than
// asserted, so every row runs and one failure lists them all.
TEST(EffectTable, EveryControlAndShortcutDoesWhatItsLabelSays) {
  AppDriver d("effects");
  // Rows reached through a chosen song click d.song, so without a song path they could not be
  // reached at all.
  ASSERT_FALSE(d.song.path.empty());
  std::ostringstream faults;
  for (const Row& row : effectTable()) {
    const std::string fault = runRow(d, row);
    // One line for each failing row: the control, the state it was used from, and what the user
    // should have noticed.
    if (!fault.empty()) faults << row.control << " (from " << fromName(row.from) << "): " << fault << "\n";
  }
  // Compared with an empty string, so the failure message prints the whole fault list.
  EXPECT_EQ(faults.str(), "");
}

}  // namespace
}  // namespace sorvane
