/*
 * Implements the terminal-side helpers of the executable. These parse the screenshot flags, which
 * main's dispatch passes whole, including "--screenshot" itself. They also print the usage and
 * version text and hand the render and import-sf2 subcommands to their runners. Each function
 * writes only to the streams it is given, so the caller decides between stdout and stderr.
 */
#include "shell/command_line_tools.h"

#include <charconv>

#include "cli/import_sf2.h"
#include "cli/render.h"
#include "platform/devices/versions.h"
#include "platform/gui/versions.h"

namespace sorvane {

bool parseScreenshotArgs(const std::vector<std::string>& args, ScreenshotRequest& out,
                         std::string& error) {
  // Clearing first means a failed parse never keeps fields from an earlier request. It also sets
  // frames to 0, which is why haveFrames decides the default at the end.
  out = {};
  bool haveFrames = false;
  // Arguments come strictly in flag/value pairs, so an odd count fails on the last flag. A
  // repeated flag overwrites the earlier value: "--frames 5 --frames 9" yields 9.
  for (size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) {
      error = args[i] + " needs a value";
      return false;
    }
    const std::string& value = args[i + 1];
    if (args[i] == "--screenshot") {
      out.path = value;
    } else if (args[i] == "--frames") {
      // The whole value must be consumed: "30x" parses 30 but leaves end at 'x' and is refused.
      // "0" and "-3" fail the at-least-1 check, and numbers out of int range give a non-zero ec.
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), out.frames);
      if (ec != std::errc() || end != value.data() + value.size() || out.frames < 1) {
        error = "--frames needs a whole number of at least 1, not '" + value + "'";
        return false;
      }
      haveFrames = true;
    } else {
      error = "unknown argument '" + args[i] + "'";
      return false;
    }
  }
  // A request with only --frames, or with an empty file name, is refused because the path is what
  // makes this a screenshot run.
  if (out.path.empty()) {
    error = "--screenshot needs a file name";
    return false;
  }
  // Without --frames the run draws and saves a single frame, as the usage text says.
  if (!haveFrames) out.frames = 1;
  return true;
}

void printUsage(std::ostream& out) {
  out << "Usage:\n"
         "  sorvane                  play the instrument (the mouse stands in for the eye tracker)\n"
         "  sorvane -ASIO_ON, --jack ... with the low-latency audio interface (JACK)\n"
         "  sorvane -midi, --midi    ... with MIDI OUT on, and kept on\n"
         "  sorvane -recordGaze, --record-gaze\n"
         "                           ... recording gaze, mouse and keys for sorvane play\n"
         "                           (while it runs, a second start hands its flags over: exit 0 when\n"
         "                           the running one answered, 3 when it could not be reached)\n"
         "  sorvane --screenshot FILE [--frames N]\n"
         "                           run N frames (default 1), write the last one as PNG, exit\n"
         "  sorvane inspect FILE [--json]\n"
         "                           show what the program reads from FILE and its messages\n"
         "  sorvane render ...       render offline into a WAV file\n"
         "  sorvane play --script TRACE.csv [--free | --exercise FILE] [--out take.wav]\n"
         "               [--report report.json] [--frames-dir DIR] ...\n"
         "                           run the whole program headless on a script\n"
         "  sorvane bot --exercise FILE --mode rhythm|practice|memory --out SCRIPT.csv [...]\n"
         "                           write the play script of a simulated player on a noisy tracker\n"
         "  sorvane gaze-check --recording FILE [--save]\n"
         "                           measure a recorded gaze check; --save keeps it for the gaze filter\n"
         "  sorvane import-sf2 FILE.sf2 [--preset NAME|NUMBER ...] [--list] [--force]\n"
         "                           make instruments of your own from a SoundFont\n"
         "  sorvane import-midi FILE.mid [--melody-track N] [--title TEXT] [--force]\n"
         "                           make a song of your own from a MIDI file\n"
         "  sorvane --help | --version\n"
         "\n"
         "Files: resources in $PROGRAMDATA/Sorvane/ (else the installed data folder);\n"
         "parameters, the logs logFile.txt, errorLog.txt and your own settings.txt (keys that\n"
         "replace the shipped ones) in $APPDATA/Sorvane/ (else $XDG_CONFIG_HOME/sorvane/ or\n"
         "~/.config/sorvane/); your own instruments and songs (catalog/) in $XDG_DATA_HOME/sorvane/\n"
         "(else ~/.local/share/sorvane/).\n"
         "Documentation: man sorvane, and /usr/share/doc/sorvane/ (README.md; docs/songs.md, the\n"
         "song formats).\n";
}

void printVersion(std::ostream& out) {
  // The two library lines come from the device and GUI layers, so the output names what this build
  // links against.
  out << "sorvane " << SORVANE_VERSION << "\n"
      << deviceLibraryVersions() << "\n"
      << guiLibraryVersions() << "\n";
}

int runRenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return runRender(args, out, err);
}

int runImportSf2Command(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
  // defaultImportSf2Setup supplies the program's folders, so callers pass only the words after
  // "import-sf2".
  return runImportSf2(args, out, err, defaultImportSf2Setup());
}

}  // namespace sorvane
