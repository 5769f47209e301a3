// App: a notice on screen, for the first seconds of play, of what the devices
// opened at setup could not give the player: sound, OSC input (the remote
// buttons and gaze sent over OSC). The terminal and the log have the details.
#include "app/app.h"

namespace sorvane {

namespace {

constexpr int64_t kNoticeMs = 20000;
const Color kNoticeBox(150, 0, 0);

}  // namespace

void App::collectDeviceNotice() {
  std::string lost;
  if (!sound_.output().running() && !options_.flags.midi) lost += "No sound: no audio output could be opened. ";
  if (!oscOpened_) lost += "No OSC input: the remote buttons and gaze over OSC are off. ";
  if (!lost.empty()) deviceNotice_ = lost + "See logFile.txt in " + folders_.user;
}

// Drawn over the keyboard at the bottom, from the first update after loading.
void App::drawDeviceNotice() {
  if (deviceNotice_.empty()) return;
  if (deviceNoticeFromMs_ < 0 || clock_.millis() - deviceNoticeFromMs_ > kNoticeMs) return;
  const float w = static_cast<float>(g_.width()), h = static_cast<float>(g_.height());
  const float textW = g_.textWidth(FontSize::Small, deviceNotice_);
  const float boxH = 2.0f * g_.lineHeight(FontSize::Small);
  const float x = (w - textW) / 2, y = h - boxH - 0.01f * h;
  g_.setFill(true);
  g_.setColor(kNoticeBox);
  g_.rect(x - 0.5f * boxH, y, textW + boxH, boxH);
  g_.setColor(Color(255, 255, 255));
  g_.text(FontSize::Small, deviceNotice_, x, y + 0.7f * boxH);
}

}  // namespace sorvane
