/*
 * Implements the out-of-line parts of the GUI shell: the window position queries and the per-frame
 * steps around the App. These steps are stop signals, requests forwarded by a second start, and
 * the one-shot screenshot.
 */
#include "shell/gui_host.h"

namespace sorvane {

int GlfwWindowHost::positionX() const {
  int x = 0, y = 0;
  window_.position(&x, &y);
  return x;
}

int GlfwWindowHost::positionY() const {
  int x = 0, y = 0;
  window_.position(&x, &y);
  return y;
}

void AppWindowListener::beforeFrame() {
  if (hooks_.stopRequested && hooks_.stopRequested()) app_.requestStop();
  if (!hooks_.instance) return;
  // Every pending request is answered in this frame. main's second start exits 3 when the reply
  // contains "still starting", so that wording matters there.
  for (const SingleInstance::Request& r : hooks_.instance->pollRequests()) {
    window_.raiseAndRestore();
    // Until the instruments are loaded the flags would meet half-built devices.
    const std::string said = app_.running() ? app_.applyForwardedFlags(r.flags)
                             : r.flags.empty() ? std::string("the running instrument came to the front")
                                               : std::string("the running instrument is still starting; try again in a moment");
    hooks_.instance->reply(r, said);
  }
}

void AppWindowListener::afterDraw() {
  ++framesDrawn_;
  // framesDrawn_ is 1 after the first draw, so "--frames 30" captures the 30th frame. quit is
  // requested even when saving fails, and App::afterDraw still runs for this frame.
  if (!hooks_.screenshotPath.empty() && framesDrawn_ == hooks_.screenshotFrames) {
    std::string error;
    if (graphics_.readFrame().savePng(hooks_.screenshotPath, &error)) {
      screenshotWritten_ = true;
      if (hooks_.tellTerminal) hooks_.tellTerminal("sorvane: wrote " + hooks_.screenshotPath);
    } else if (hooks_.tellTerminal) {
      hooks_.tellTerminal("sorvane: " + error);
    }
    app_.quit();
  }
  app_.afterDraw();
}

}  // namespace sorvane
