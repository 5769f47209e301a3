// App: the help view (Alt+h), two columns of shortcut texts in place of the
// screen. The texts are shown as they stand.
#include "app/app.h"

namespace sorvane {

namespace {

// The left column, one string per row; an empty string leaves a blank row.
const char* const kHelpLeft[] = {
    "Mixer:",
    "arrow up/down    :            master volume +-",
    "alt + 7 / u     :            user melody Volume + -",
    "alt + 8 / i    :            help Melody Volume + -",
    "alt + 9 / o :            accompaniment volume + - ",
    "alt + 0 / p :            metronome volume + - ",
    "",
    "Basic:",
    "alt + f    :            toggle full-screen",
    "alt + n    :            show/hide gaze circle",
    "alt + space    :            Stop / Play",
    "alt + 1 / q    :            tempo +-",
    "arrow left/right    :       Rewind/fast-forward 1s. Next/previous Note (slave mode). ",
    "alt + H    :            Audio Help ON/OFF",
    "alt + space    :            Stop / Play",
    "alt + 1 / q    :            tempo +-",
    "arrow left/right    :       Rewind/fast-forward 1s. Next/previous Note (slave mode). ",
    "alt + 5/t    :            transpose +/-",
    "alt + r    :           reload music score",
    "",
    "Parametric mode only    :",
    "alt + 2 / w    :            number of notes +-",
    "alt + 3 / e    :            starting note +-",
};

// The right column, drawn from the middle of the window.
const char* const kHelpRight[] = {
    "Advanced    :",
    "alt + j   :       visual help ON / OFF",
    "alt + c / d    :          visual help speed +-",
    "alt + v      :        Slave mode ON/OFF   ",
    "alt + T    :            Flashing Target On / Off",
    "alt + < / >    :            fixation samples +-",
    "alt + M    :            switch to metronome view",
    "alt + D    :            show / hide debug info",
    "alt + C    :            coloured or not chronometer",
    "alt + m    :            Force Mouse Input",
    "alt + k       :       Disable/enable dwell click",
    "alt + l    :            Hide/Show Buttons",
    "alt + left mouse click on a button: Lock gaze input on this button",
    "alt + R    :            rotate circle",
    "alt + b, g    :            dispersion factor +-",
    "alt + a / z    :            centre neutral area radius +-",
    "alt + s / x      :          outer radius +-",
    "alt + S      :          Send mentronome to midi",
};

// The help view starts drawing once the program has run this long.
constexpr int64_t kHelpViewDelayMs = 2000;

// N comes from the array's type, so each table is drawn in full without a separate count. The
// first row sits one line height down, and every further row one line height lower.
template <size_t N>
void drawColumn(Graphics& g, const char* const (&lines)[N], float x) {
  const float lh = g.lineHeight(FontSize::Small);
  float y = lh;
  for (const char* line : lines) {
    g.text(FontSize::Small, line, x, y);
    y += lh;
  }
}

}  // namespace

// Both vectors are built on the first call only, as function-local statics, from the same tables
// drawColumn draws. `right` picks the right column.
const std::vector<std::string>& helpViewText(bool right) {
  static const std::vector<std::string> left(std::begin(kHelpLeft), std::end(kHelpLeft));
  static const std::vector<std::string> rightText(std::begin(kHelpRight), std::end(kHelpRight));
  return right ? rightText : left;
}

// Before 2000 ms nothing is drawn. The white colour is set once for both columns, which start at
// 2% and 50% of the window width.
void App::drawHelpView() {
  if (nowMs() < kHelpViewDelayMs) return;
  g_.setColor(Color(255, 255, 255));
  const float w = static_cast<float>(g_.width());
  drawColumn(g_, kHelpLeft, 0.02f * w);
  drawColumn(g_, kHelpRight, 0.5f * w);
}

}  // namespace sorvane
