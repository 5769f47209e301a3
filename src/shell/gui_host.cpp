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
  if (hooks_.instance && hooks_.instance->pollRaise()) window_.raiseAndRestore();
}

void AppWindowListener::afterDraw() {
  ++framesDrawn_;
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
