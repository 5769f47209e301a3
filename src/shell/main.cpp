// Process start: the subcommands, or the instrument in the fixed start order
// (folders, single instance, log redirect, start flags, window, App, main
// loop, exit 0). This file and the shell's other files are the only ones
// that build the real devices: GLFW and OpenGL, RtAudio, RtMidi.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/play_command.h"
#include "cli/bot.h"
#include "cli/gaze_check_command.h"
#include "cli/import_midi.h"
#include "cli/inspect.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/devices/oscpack_source.h"
#include "platform/devices/rtaudio_device.h"
#include "platform/devices/rtmidi_ports.h"
#include "platform/folders.h"
#include "platform/frame_pacer.h"
#include "platform/gui/gl_graphics.h"
#include "platform/gui/window.h"
#include "platform/log_redirect.h"
#include "platform/single_instance.h"
#include "platform/terminal_notices.h"
#include "shell/command_line_tools.h"
#include "shell/gl_canvas.h"
#include "shell/gui_host.h"

namespace sorvane {
namespace {

volatile sig_atomic_t g_stopRequested = 0;

// How long a second start waits for the running instrument's answer (it
// answers on its next frame).
constexpr int kForwardWaitMs = 5000;
constexpr const char* kKnownFlags = "-ASIO_ON or --jack, -midi or --midi, -recordGaze or --record-gaze";

void onStopSignal(int) { g_stopRequested = 1; }

// SIGTERM and Ctrl+C leave through the normal exit path, so the parameters are saved.
void installStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

void say(int fd, const std::string& line) {
  std::string text = line + "\n";
  ssize_t n = ::write(fd, text.data(), text.size());
  (void)n;
}

// The instrument's log (into logFile.txt), which also tells the terminal,
// once each, what stops sound, MIDI, OSC or gaze input.  [any]
class TerminalNoticeLog final : public Log {
 public:
  TerminalNoticeLog(Log& next, int terminalFd, bool jackChosen)
      : next_(next), fd_(terminalFd), jack_(jackChosen) {}
  void line(const std::string& text) override {
    next_.line(text);
    const std::string notice = terminalNotice(text, jack_);
    if (notice.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (shown_.insert(notice).second) say(fd_, "sorvane: " + notice);
  }

 private:
  Log& next_;
  const int fd_;
  const bool jack_;
  std::mutex mutex_;
  std::set<std::string> shown_;  // guarded by mutex_
};

int runInstrument(const std::vector<std::string>& args, const ScreenshotRequest& shot) {
  // 1. Folders.
  Folders folders = computeFolders(executableDir());
  ensureFolder(folders.user);
  // 2. Single instance, before the logs: a second start must not empty the
  // running instrument's log files.
  SingleInstance instance(folders.user);
  if (instance.acquire() == SingleInstance::Role::Second) {
    if (!shot.path.empty()) {
      say(STDERR_FILENO, "sorvane: the instrument is already running with the user folder " + folders.user +
                             "; no screenshot taken");
      return 1;
    }
    // The running instrument gets our flags and says what it did; exit 0 when
    // it answered, 3 when it could not be reached (nothing was passed on).
    const StartFlags flags = parseStartFlags(args);
    for (const std::string& unknown : flags.unknown)
      say(STDERR_FILENO, "sorvane: ignoring the start flag '" + unknown + "' (known: " + kKnownFlags + ")");
    std::string answer;
    if (instance.forward(startFlagWords(flags), kForwardWaitMs, &answer)) {
      say(STDERR_FILENO, "sorvane: already running; " + answer);
      return answer.find("still starting") == std::string::npos ? 0 : 3;
    }
    say(STDERR_FILENO, "sorvane: the instrument is already running with the user folder " + folders.user + ", but " +
                           answer + "; " +
                           (startFlagWords(flags).empty() ? std::string("it was not brought to the front")
                                                          : std::string("the start flags were not passed on")));
    return 3;
  }
  // 3. Start flags; the ones not understood are named on the terminal.
  StartFlags flags = parseStartFlags(shot.path.empty() ? args : std::vector<std::string>{});
  for (const std::string& unknown : flags.unknown)
    say(STDERR_FILENO, "sorvane: ignoring the start flag '" + unknown + "' (known: " + kKnownFlags + ")");
  // 4. Logs. A copy of the terminal's stderr stays for what the user must see there.
  int terminalFd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (terminalFd < 0) terminalFd = STDERR_FILENO;
  redirectStandardStreams(folders.user);
  StdoutLog fileLog;
  TerminalNoticeLog log(fileLog, terminalFd, flags.asio);
  if (!instance.problem().empty()) log.line(instance.problem());
  if (flags.asio || flags.midi || flags.recordGaze) {
    log.line(std::string("Start flags:") + (flags.asio ? " -ASIO_ON" : "") + (flags.midi ? " -midi" : "") +
             (flags.recordGaze ? " -recordGaze" : ""));
  }
  // 5. Window.
  installStopSignals();
  Window window;
  WindowOptions options;
  std::string error;
  if (!window.open(options, &error)) {
    log.line(error);
    say(terminalFd, "sorvane: " + error +
                        "; without a display try: xvfb-run -a sorvane --screenshot shot.png --frames 30");
    return 1;
  }
  // 6. The devices, the application and the main loop.
  SteadyClock clock;
  FramePacer pacer(clock, 30.0);
  GlGraphics graphics;
  GlfwWindowHost host(window, pacer);
  RtAudioDevice audio;
  RtMidiOutputPorts midiOut(log.sink());
  RtMidiInputPorts midiIn(log.sink());
  std::unique_ptr<EyeXRuntime> eyeX = makePlatformEyeXRuntime();
  std::unique_ptr<IntelliGazeRuntime> intelliGaze = makePlatformIntelliGazeRuntime();
  OscpackSource osc;
  AppDevices devices{clock, graphics, host, audio, midiOut, midiIn, *eyeX, *intelliGaze, osc, log, nullptr};
  AppOptions appOptions;
  appOptions.folders = folders;
  appOptions.flags = flags;
  ShellFrameHooks hooks;
  hooks.instance = &instance;
  hooks.stopRequested = [] { return g_stopRequested != 0; };
  hooks.screenshotPath = shot.path;
  hooks.screenshotFrames = shot.frames;
  hooks.tellTerminal = [terminalFd](const std::string& line) { say(terminalFd, line); };
  bool screenshotOk = true;
  {
    App app(devices, appOptions);
    AppWindowListener listener(app, window, graphics, hooks);
    window.setListener(&listener);
    app.setup();
    window.run(pacer);
    window.setListener(nullptr);
    screenshotOk = shot.path.empty() || listener.screenshotWritten();
  }
  // After the exit steps: the stream is closed, so the counts are final.
  log.line(audio.callbackReport());
  return screenshotOk ? 0 : 1;
}

int dispatch(const std::vector<std::string>& args) {
  const std::string first = args.empty() ? std::string() : args[0];
  if (first == "--help" || first == "-h") {
    printUsage(std::cout);
    return 0;
  }
  if (first == "--version") {
    printVersion(std::cout);
    return 0;
  }
  std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  if (first == "inspect") return runInspect(rest, std::cout, std::cerr);
  if (first == "render") return runRenderCommand(rest, std::cout, std::cerr);
  if (first == "play") return runPlayCommand(rest, std::cout, std::cerr, makeGlCanvas);
  if (first == "bot") return runBot(rest, std::cout, std::cerr);
  if (first == "gaze-check") return runGazeCheck(rest, std::cout, std::cerr, computeFolders(executableDir()).user);
  if (first == "import-sf2") return runImportSf2Command(rest, std::cout, std::cerr);
  if (first == "import-midi") return runImportMidi(rest, std::cout, std::cerr, userDataFolder());
  if (first == "--screenshot" || first == "--frames") {
    ScreenshotRequest shot;
    std::string error;
    if (!parseScreenshotArgs(args, shot, error)) {
      std::cerr << "sorvane: " << error << "; see sorvane --help\n";
      return 2;
    }
    return runInstrument(args, shot);
  }
  if (isInstrumentCommandLine(args)) return runInstrument(args, {});
  std::cerr << "sorvane: unknown command line '" << first << (args.size() > 1 ? " ..." : "")
            << "'; see sorvane --help\n";
  return 2;
}

}  // namespace
}  // namespace sorvane

int main(int argc, char** argv) {
  return sorvane::dispatch(std::vector<std::string>(argv + 1, argv + argc));
}
