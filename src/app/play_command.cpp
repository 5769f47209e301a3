/*
 * Runs the play subcommand: parses the flags, reads and parses the trace script, prepares a user
 * folder, checks the instrument name against the catalog, then hands a PlayRun to runHeadless. The
 * audio reaches the WAV file block by block through takeSink, and pictures reach PNG files through
 * onFrame. Both lambdas capture locals by reference and are used only inside the runHeadless call.
 * The exit status is 0 on success, 2 for bad arguments or an unknown instrument, and 1 for file
 * and I/O failures.
 */
#include "app/play_command.h"

#include <cctype>

#include "sound/instrument_catalog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/headless_devices.h"
#include "app/headless_runner.h"
#include "platform/file_read.h"
#include "platform/folders.h"
#include "platform/scratch_folder.h"
#include "sound/wav_writer.h"

namespace sorvane {
namespace {

std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}


namespace fs = std::filesystem;

// 256 shifted left by 20 bytes, a 256 MiB cap on the script read into memory.
constexpr size_t kMaxScriptBytes = size_t{256} << 20;

// Empty strings mean the flag was not given; without --size the run uses 1366x768.
struct PlayArgs {
  std::string exercise, instrument, settings, script, out, report, framesDir, mode, userDir;
  bool midiOut = false;
  int frameEvery = 1;
  int width = 1366, height = 768;
};

void usage(std::ostream& os) {
  os << "usage: sorvane play [--exercise FILE [--mode rhythm|practice|memory] | --free] [--instrument NAME]\n"
        "                    [--settings FILE.dat] [--user-dir DIR] [--midi]\n"
        "                    --script TRACE.csv [--out take.wav] [--report report.json]\n"
        "                    [--frames-dir DIR --frame-every N] [--size WxH]\n";
}

// Only a whole string holding a decimal above zero passes: "12" is accepted, while "12a", "0",
// "-3" and "" are rejected. A rejected value may still have been written to *out.
bool parsePositive(const std::string& s, int* out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && end == s.data() + s.size() && *out > 0;
}

// Flags are read left to right. --free and --midi take no value, every other flag consumes the
// next argument, and a repeated flag keeps its last value. The rules that join flags are checked
// after the loop, so flag order does not matter.
bool parseArgs(const std::vector<std::string>& args, PlayArgs& a, std::string& error) {
  bool free = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--free") {
      free = true;
      continue;
    }
    if (flag == "--midi") {  // as the instrument's "-midi": notes go to the MIDI port
      a.midiOut = true;
      continue;
    }
    // A trailing flag with no value is caught here, and that includes an unknown last argument,
    // which is then reported as needing a value.
    if (i + 1 >= args.size()) {
      error = flag + " needs a value";
      return false;
    }
    const std::string& v = args[++i];
    if (flag == "--exercise") a.exercise = v;
    else if (flag == "--instrument") a.instrument = v;
    else if (flag == "--settings") a.settings = v;
    else if (flag == "--script") a.script = v;
    else if (flag == "--out") a.out = v;
    else if (flag == "--report") a.report = v;
    else if (flag == "--user-dir") a.userDir = v;
    else if (flag == "--mode") {
      if (v != "rhythm" && v != "practice" && v != "memory") {
        error = "--mode is rhythm, practice or memory, not '" + v + "'";
        return false;
      }
      a.mode = v;
    }
    else if (flag == "--frames-dir") a.framesDir = v;
    else if (flag == "--frame-every") {
      if (!parsePositive(v, &a.frameEvery)) {
        error = "--frame-every needs a whole number of at least 1, not '" + v + "'";
        return false;
      }
    } else if (flag == "--size") {
      // The value is split at the first 'x': "800x600" gives 800 by 600, while "800x" or "x600"
      // fails because the empty side does not parse.
      const size_t x = v.find('x');
      if (x == std::string::npos || !parsePositive(v.substr(0, x), &a.width) ||
          !parsePositive(v.substr(x + 1), &a.height) || a.width > 8192 || a.height > 8192) {
        error = "--size needs WIDTHxHEIGHT (at most 8192x8192), not '" + v + "'";
        return false;
      }
    } else {
      error = "unknown argument '" + flag + "'";
      return false;
    }
  }
  if (free && !a.exercise.empty()) {
    error = "--free and --exercise exclude each other";
    return false;
  }
  if (!a.mode.empty() && a.exercise.empty()) {
    error = "--mode needs --exercise";
    return false;
  }
  if (a.script.empty()) {
    error = "--script is required";
    return false;
  }
  return true;
}

// A missing file gets a message naming the path; any other failure passes on the reader's own
// error text.
bool readScript(const std::string& path, std::string* text, std::string* error) {
  const FileReadResult r = readRegularFile(path, kMaxScriptBytes, text);
  if (r.ok()) return true;
  *error = r.status == FileReadStatus::Missing ? path + ": not a readable file" : r.error;
  return false;
}

// A scratch user folder in $TMPDIR (or /tmp), removed when the run ends.
std::string scratchPrefix() {
  // An unset or empty TMPDIR falls back to /tmp.
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/sorvane-play-";
}

}  // namespace

int runPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const FrameCanvasFactory& canvases) {
  // Help is checked before parsing, so "--help" anywhere wins, even next to invalid arguments or
  // as another flag's value.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      usage(out);
      return 0;
    }
  }
  PlayArgs a;
  std::string error;
  if (!parseArgs(args, a, error)) {
    err << "sorvane play: " << error << "\n";
    usage(err);
    return 2;
  }
  std::string text;
  if (!readScript(a.script, &text, &error)) {
    err << "sorvane play: " << error << "\n";
    return 1;
  }
  PlayRun run;
  std::vector<std::string> problems;
  if (!parsePlayScript(text, a.script, &run.script, &problems)) {
    for (const std::string& p : problems) err << p << "\n";
    return 1;
  }
  if (!a.exercise.empty() && !fs::is_regular_file(a.exercise)) {
    err << "sorvane play: " << a.exercise << ": no such exercise file\n";
    return 1;
  }
  // The user folder is a scratch folder removed at the end, unless --user-dir
  // names one to keep (with the scores the run leaves there).
  std::unique_ptr<ScratchFolder> scratch;
  // Resource folders come from the executable's location. Only the user folder is replaced below,
  // and it always ends in '/' so that file names can be appended.
  run.folders = computeFolders(executableDir());
  if (a.userDir.empty()) {
    scratch = std::make_unique<ScratchFolder>(scratchPrefix());
    if (scratch->path().empty()) {
      err << "sorvane play: cannot create a scratch folder\n";
      return 1;
    }
    run.folders.user = scratch->path() + "/";
  } else {
    if (!ensureFolder(a.userDir)) {
      err << "sorvane play: --user-dir: cannot create " << a.userDir << "\n";
      return 1;
    }
    // Absolute, so the report names files that can be found from anywhere.
    std::error_code ec;
    const std::string dir = fs::absolute(a.userDir, ec).lexically_normal().string();
    run.folders.user = dir.back() == '/' ? dir : dir + "/";
  }
  if (!a.instrument.empty()) {
    // A misspelt instrument would otherwise play the first one and look like success.
    InstrumentCatalog catalog;
    // Names match case-insensitively, so "piano" finds "Piano". Every name is collected so the
    // error can list the catalog.
    catalog.load(run.folders.resource, run.folders.userData, {});
    std::string names;
    bool found = false;
    for (const InstrumentEntry& e : catalog.entries()) {
      found = found || lowerCase(e.name) == lowerCase(a.instrument);
      names += (names.empty() ? "" : ", ") + e.name;
    }
    if (!found) {
      err << "sorvane play: --instrument: no instrument named \"" << a.instrument << "\"; the catalog has: " << names
          << "\n";
      return 2;
    }
  }
  run.settingsFile = a.settings;
  run.exercise = a.exercise;
  run.instrument = a.instrument;
  run.mode = a.mode;
  run.midiOut = a.midiOut;
  run.width = a.width;
  run.height = a.height;
  // The take goes to the file as it renders: an hour's replay holds one
  // block, not the whole take. The file is created before the run so that a
  // path that cannot be written fails at once.
  run.keepTake = false;
  WavFileWriter take;
  bool takeFailed = false, takeStarted = false;
  int takeRate = 48000;
  if (!a.out.empty()) {
    if (!take.open(a.out, 2, takeRate, WavEncoding::pcm16)) {
      err << "sorvane play: " << take.error() << "\n";
      return 1;
    }
    // The first block fixes the file's rate: a stream at 44100 Hz reopens the file at 44100 before
    // any samples are written, and later changes are ignored. After a failure every further block
    // is dropped, and the failure is reported after the run.
    run.takeSink = [&](const float* stereo, size_t frames, int rate) {
      if (takeFailed) return;
      if (rate != takeRate && !takeStarted) {
        // The stream's rate names the file's.
        take.close();
        takeRate = rate;
        if (!take.open(a.out, 2, takeRate, WavEncoding::pcm16)) takeFailed = true;
      }
      takeStarted = true;
      // frames * 2 because the buffer interleaves left and right samples.
      if (!takeFailed && !take.write(stereo, frames * 2)) takeFailed = true;
    };
  }

  std::unique_ptr<FrameCanvas> canvas;
  HeadlessGraphics nullGraphics(a.width, a.height);
  Graphics* graphics = &nullGraphics;
  FrameHook onFrame;
  int saved = 0;
  if (!a.framesDir.empty()) {
    std::error_code ec;
    fs::create_directories(a.framesDir, ec);
    if (canvases) canvas = canvases(a.width, a.height, &error);
    if (!canvas) {
      err << "sorvane play: --frames-dir: " << (error.empty() ? "no canvas to draw on" : error) << "\n";
      return 1;
    }
    graphics = &canvas->graphics();
    onFrame = [&](int frame) {
      // Frames count from 1, so --frame-every 3 saves frames 1, 4 and 7 as frame000001.png and so
      // on. Errors are printed only while no picture has been saved.
      if ((frame - 1) % a.frameEvery != 0) return;
      char name[32];
      std::snprintf(name, sizeof name, "frame%06d.png", frame);
      std::string why;
      if (canvas->savePng((fs::path(a.framesDir) / name).string(), &why)) ++saved;
      else if (saved == 0 && !why.empty()) err << "sorvane play: " << why << "\n";
    };
  }

  PlayReport report = runHeadless(run, *graphics, onFrame);
  if (scratch) {
    // Files in the scratch folder are gone once the command returns.
    report.timingChart.clear();
    report.scoreHistory.clear();
  }

  int status = 0;
  // close runs first and always, so the file is finished even after a sink failure. Status 1 does
  // not stop the report or the summary.
  if (!a.out.empty() && (!take.close() || takeFailed)) {
    err << "sorvane play: " << (take.error().empty() ? "cannot write " + a.out : take.error()) << "\n";
    status = 1;
  }
  if (!a.report.empty()) {
    // The report is written whatever the run's outcome, replacing any existing file. A stream
    // error afterwards gives status 1.
    std::ofstream file(a.report, std::ios::binary | std::ios::trunc);
    report.writeJson(file);
    if (!file) {
      err << "sorvane play: cannot write " << a.report << "\n";
      status = 1;
    }
  }
  // The score is rounded by adding 0.5 and truncating, so 87.5 prints as 88.
  out << "sorvane play: " << report.endMs << " ms, " << report.frames << " frames, " << report.notes.size()
      << " note events" << (saved ? ", " + std::to_string(saved) + " pictures" : std::string())
      << (report.scored ? ", score " + std::to_string(static_cast<int>(report.score.totalScore + 0.5f)) : std::string())
      << "\n";
  return status;
}

}  // namespace sorvane
