// Process start: the subcommands, or the instrument in the fixed start order
// (folders, log redirect, single instance, start flags, window, ofApp, main
// loop, exit 0).

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line_tools.h"
#include "app/of_app.h"
#include "cli/inspect.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/folders.h"
#include "platform/frame_pacer.h"
#include "platform/gui/gl_graphics.h"
#include "platform/gui/window.h"
#include "platform/log_redirect.h"
#include "platform/single_instance.h"

namespace sorvane {
namespace {

// Written by the signal handler and read through context.stopRequested; volatile sig_atomic_t
// makes that write from a handler well defined.
volatile sig_atomic_t g_stopRequested = 0;

// The handler only stores the flag; leaving happens where stopRequested is polled.
void onStopSignal(int) { g_stopRequested = 1; }

// SIGTERM and Ctrl+C leave through the normal exit path, so the parameters are saved.
void installStopSignals() {
  // The empty mask blocks no other signals while the handler runs.
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

// Writes straight to a descriptor, so a message reaches the terminal copy even after the standard
// streams are redirected; a short or failed write is ignored.
void say(int fd, const std::string& line) {
  std::string text = line + "\n";
  ssize_t n = ::write(fd, text.data(), text.size());
  (void)n;
}

int runInstrument(const std::vector<std::string>& args, const ScreenshotRequest& shot) {
  // 1. Folders.
  Folders folders = computeFolders(executableDir());
  ensureFolder(folders.user);
  // 2. Logs. A copy of the terminal's stderr stays for what the user must see there.
  int terminalFd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (terminalFd < 0) terminalFd = STDERR_FILENO;
  redirectStandardStreams(folders.user);
  // 3. Single instance.
  SingleInstance instance(folders.user);
  // A second instance never runs the instrument: with a screenshot request it exits with 1,
  // otherwise it notifies the first instance and exits with 0.
  if (instance.acquire() == SingleInstance::Role::Second) {
    if (!shot.path.empty()) {
      say(terminalFd, "sorvane: the instrument is already running with the user folder " +
                          folders.user + "; no screenshot taken");
      return 1;
    }
    instance.notifyFirst();
    return 0;
  }
  // A problem reported by the instance lock is printed but does not stop the start.
  if (!instance.problem().empty()) std::printf("%s\n", instance.problem().c_str());
  // 4. Start flags.
  StartFlags flags = parseStartFlags(shot.path.empty() ? args : std::vector<std::string>{});
  // 5. Window.
  installStopSignals();
  Window window;
  WindowOptions options;
  std::string error;
  // Without a window the run ends with 1; the error is printed and also sent to the terminal with
  // a hint for running without a display.
  if (!window.open(options, &error)) {
    std::printf("%s\n", error.c_str());
    say(terminalFd, "sorvane: " + error +
                        "; without a display try: xvfb-run -a sorvane --screenshot shot.png --frames 30");
    return 1;
  }
  // 6. The application and the main loop.
  SteadyClock clock;
  FramePacer pacer(clock, 30.0);
  GlGraphics graphics;
  AppContext context{clock, window, graphics, pacer, folders, flags, &instance, {}, 0, 2, {}};
  context.screenshotPath = shot.path;
  context.screenshotFrames = shot.frames;
  context.terminalFd = terminalFd;
  // Lets ofApp notice SIGTERM or Ctrl+C and leave through its normal exit.
  context.stopRequested = [] { return g_stopRequested != 0; };
  bool screenshotOk = true;
  {
    ofApp app(context);
    window.setListener(&app);
    app.setup();
    window.run(pacer);
    window.setListener(nullptr);
    // A screenshot run fails with 1 when no screenshot was written.
    screenshotOk = shot.path.empty() || app.screenshotWritten();
  }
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
  // rest drops the first word; for empty args it stays empty.
  std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  if (first == "inspect") return runInspect(rest, std::cout, std::cerr);
  if (first == "render") return runRenderCommand(rest, std::cout, std::cerr);
  if (first == "import-sf2") return runImportSf2Command(rest, std::cout, std::cerr);
  // Screenshot options must come first; the full args, not rest, go to parsing and to
  // runInstrument.
  if (first == "--screenshot" || first == "--frames") {
    ScreenshotRequest shot;
    std::string error;
    if (!parseScreenshotArgs(args, shot, error)) {
      std::cerr << "sorvane: " << error << "; see sorvane --help\n";
      return 2;
    }
    return runInstrument(args, shot);
  }
  // Any other command line returns 2.
  if (isInstrumentCommandLine(args)) return runInstrument(args, {});
  std::cerr << "sorvane: unknown command line '" << first << (args.size() > 1 ? " ..." : "")
            << "'; see sorvane --help\n";
  return 2;
}

}  // namespace
}  // namespace sorvane

int main(int argc, char** argv) {
  // argv[0] is dropped; dispatch's result becomes the exit status.
  return sorvane::dispatch(std::vector<std::string>(argv + 1, argv + argc));
}
