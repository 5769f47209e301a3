/*
 * Draws each frame of the application window and assembles the view state that the keyboard, pages
 * and song drawers read. Until the program is marked running it shows only the start picture and a
 * loading bar fed by the loader's progress. With the help view on it shows two fixed columns of
 * shortcut text. Otherwise fillViewState copies settings, modes, gaze and mixer diagnostics into
 * view_, and draw chooses between a gaze-taking page, the big metronome, and the keyboard with
 * pages over it. measureFrameRate smooths the frame rate for play and starts the device notice's
 * timer.
 */
#include "app/app_view.h"

#include <algorithm>
#include <functional>

namespace sorvane {

namespace {

// Left column of the help view, drawn line by line by drawHelpView and returned as strings by
// helpViewText(false); empty strings leave blank lines between groups.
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

// Right column, drawn at half the window width and returned by helpViewText(true).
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

// The first line sits one Small line height below the top, and each next line one line height
// lower; N comes from the array, so adding a line needs no count.
template <size_t N>
void drawColumn(Graphics& g, const char* const (&lines)[N], float x) {
  const float lh = g.lineHeight(FontSize::Small);
  float y = lh;
  for (const char* line : lines) {
    g.text(FontSize::Small, line, x, y);
    y += lh;
  }
}

// The device notice shows this long after the start.
constexpr int64_t kNoticeMs = 20000;
const Color kNoticeBox(150, 0, 0);

}  // namespace

const std::vector<std::string>& helpViewText(bool right) {
  // Built once on the first call and reused; the returned references stay valid for the program's
  // life.
  static const std::vector<std::string> left(std::begin(kHelpLeft), std::end(kHelpLeft));
  static const std::vector<std::string> rightText(std::begin(kHelpRight), std::end(kHelpRight));
  return right ? rightText : left;
}

AppView::AppView(Peers peers) : p_(std::move(peers)) {}

void AppView::loadPictures() {
  Graphics& g = p_.graphics;
  const int screenH = p_.window.height();
  const std::string icons = p_.resourceDir + "icons/";
  // Sizes follow the window height: a 1000-pixel window passes 865 for the start picture and 250
  // for the logo.
  startPicture_ = g.loadImage(icons + "sorvane.png", static_cast<int>(0.865 * screenH));
  logo_ = g.loadImage(icons + "logo.png", static_cast<int>(0.25 * screenH));
  correctIcon_ = g.loadImage(icons + "correct.png");
  errorIcon_ = g.loadImage(icons + "error.png");
}

// "animals.sfz" shows a picture per note; a missing one repeats the one before.
void AppView::loadAnimalPictures() {
  const InstrumentEntry& e = p_.sound.userEntry();
  // The flag is set only for the animals instrument, so other instruments return here each frame
  // and a later switch to animals still loads its pictures, once.
  if (animalsTried_ || e.soundfont != "animals.sfz") return;
  animalsTried_ = true;
  ImageHandle last;
  // One handle per note from lowerNote to higherNote inclusive, so a note's picture is at index
  // note - lowerNote; notes before the first picture found get an empty handle.
  for (int note = e.lowerNote; note <= e.higherNote; ++note) {
    ImageHandle img = p_.graphics.loadImage(p_.resourceDir + "icons/Animal_" + std::to_string(note) + ".png");
    if (img.loaded()) last = img;
    view_.animalPictures.push_back(last);
  }
}

void AppView::noticeLostDevices(bool noSound, bool noOsc, const std::string& userFolder) {
  std::string lost;
  if (noSound) lost += "No sound: no audio output could be opened. ";
  if (noOsc) lost += "No OSC input: the remote buttons and gaze over OSC are off. ";
  // The notice exists only when at least one device was lost, and it always ends with the folder
  // holding the log.
  if (!lost.empty()) deviceNotice_ = lost + "See logFile.txt in " + userFolder;
}

void AppView::measureFrameRate() {
  const int64_t now = p_.clock.micros();
  // The first call (lastFrameUs_ still negative) and a clock that has not advanced are skipped.
  // Otherwise the average keeps 0.9 of the old rate: at 60 fps, a 20 ms frame (50 fps) gives 59.
  if (lastFrameUs_ >= 0 && now > lastFrameUs_) {
    const double fps = 1e6 / static_cast<double>(now - lastFrameUs_);
    measuredFrameRate_ = measuredFrameRate_ <= 0 ? fps : 0.9 * measuredFrameRate_ + 0.1 * fps;
    p_.play.setFrameRate(static_cast<float>(measuredFrameRate_));
  }
  lastFrameUs_ = now;
  // The notice's 20-second window starts once, on the first frame measured while the program runs.
  if (!deviceNotice_.empty() && deviceNoticeFromMs_ < 0 && p_.state.running.load())
    deviceNoticeFromMs_ = p_.clock.millis();
}

void AppView::draw() {
  Graphics& g = p_.graphics;
  g.beginFrame(p_.window.width(), p_.window.height());
  g.clear(p_.text.backgroundColor);
  // Before the instruments are loaded only the start picture and the progress bar are drawn.
  if (!p_.state.running.load()) {
    drawStartPicture();
    drawLoadingBar();
    return;
  }
  if (p_.modes.helpView) {
    drawHelpView();
    return;
  }
  fillViewState();
  AppPages& pages = p_.pages;
  AppSongRun& song = p_.songRun;
  AppPlay& play = p_.play;
  const Page* top = pages.top();
  // A gaze-taking page is drawn with the radius preview and overlays on top, and the gaze status
  // window is hidden.
  if (top->takesGaze()) {
    pages.draw(g);
    play.drawRadiusPreview(g, view_);
    play.drawOverlays(g, view_);
    p_.gaze.input().hideStatusWindowForPage();
  } else {
    // Without a song nothing is drawn between the keyboard and the main
    // screen, so its still buttons can be kept with the keyboard.
    const MainScreen& main = pages.mainScreen();
    // The still part of the main screen is drawn with the keyboard only while the main screen is
    // on top and no song is loaded.
    const bool keepMainScreen = top == &main && !song.hasSong();
    const GuidanceViewState guidance = guidanceState();
    // With a song, metronome view 1 draws the song instead of the keyboard.
    if (song.hasSong() && guidance.metronomeView == 1) {
      // The big metronome replaces the keyboard; the information text stays.
      song.draw(g, guidance);
    } else {
      // play.draw receives two optional drawers, the main screen's still part and the song; an
      // empty std::function stands for one that is not wanted.
      play.draw(g, p_.ui, view_, keepMainScreen ? [&] { main.drawStill(g, p_.ui); } : std::function<void()>(),
                song.hasSong() ? [&] { song.draw(g, guidance); } : std::function<void()>());
    }
    if (keepMainScreen) {
      main.drawLive(g, p_.ui);
    } else if (p_.modes.metronomeView != 1 || !song.hasSong()) {  // the big metronome shows no buttons
      pages.draw(g);
    }
    song.drawTimingChart(g, p_.clock.millis());
    play.drawOverlays(g, view_);
    p_.gaze.input().checkGazePresence(g);
  }
  play.drawInactiveMessage(g, view_);
  drawDeviceNotice();
}

void AppView::fillViewState() {
  loadAnimalPictures();
  const TextSettings& text = p_.text;
  const ParameterRecord& r = p_.record;
  const KeyboardModes& m = p_.modes;
  const GazeInput& gaze = p_.gaze.input();
  // All twelve pitch-class colours are copied from the text settings.
  for (int i = 0; i < 12; ++i) view_.colours.pitch[i] = text.noteColors[static_cast<size_t>(i)];
  view_.colours.background = text.backgroundColor;
  view_.oldColor = text.oldColor == 1;
  view_.hideNotUsedNotes = text.hideNotUsedNotes == 1;
  // A notation outside 0..2 falls back to DoReMi.
  view_.notation = r.notation >= 0 && r.notation <= 2 ? static_cast<Notation>(r.notation) : Notation::DoReMi;
  view_.distanceToVolume = r.distanceControlsVolume;
  const GazePoint p = p_.gaze.gazePoint();
  view_.gaze = {p.x, p.y};
  view_.modes.forceMouse = gaze.forceMouse();
  view_.modes.permanentAlt = p_.shortcuts.permanentAlt();
  view_.modes.slaveMode = m.slaveMode;
  view_.modes.metronomeToMidi = m.metronomeToMidi;
  view_.modes.buttonsLocked = p_.ui.buttonsLocked;
  view_.modes.clickWithMouse = p_.ui.clickWithMouse;
  view_.debug = m.debugInfo;
  view_.diagnostics.colouredChrono = m.colouredChronometer;
  view_.diagnostics.guideLead = m.visualHelpSpeed;
  view_.diagnostics.guideStyle = guideStyleFor(m.visualGuide, r.shortGuideLine);
  // Without a song, or with a negative song position, the shown position is 0.
  view_.diagnostics.songPosition = p_.songRun.hasSong() ? std::max(p_.songRun.snapshot().position, 0.0) : 0.0;
  view_.diagnostics.helpCircleTime = 0.2f;  // the look-ahead threshold, seconds
  view_.diagnostics.fixationSamples = gaze.filter().fixationSamples();
  // The start setting is flipped by the gaze-circle toggle: on at start and toggled gives hidden.
  // Forced mouse input always shows it.
  view_.showGazeCircle = (text.gazeCircleOnStart == 1) != m.gazeCircle || view_.modes.forceMouse;
  view_.radiusPreview = p_.pages.radiusPreview(p_.clock.millis());
  view_.outerStepper = p_.pages.outerStepper();
  view_.innerStepper = p_.pages.innerStepper();
  view_.logo = logo_;
  view_.buttonColour = text.buttonSelected;
  view_.diagnostics.frameRate =
      static_cast<float>(measuredFrameRate_ > 0 ? measuredFrameRate_ : p_.window.frameRate());
  view_.diagnostics.gazeFrameRate = gaze.gazeFrameRate();
  view_.diagnostics.dispersionFactor = gaze.dispersionFactor();
  const AudioEngine& engine = p_.sound.engine();
  view_.diagnostics.limiter = engine.followerGain();  // the slow gain follower, published per block
  view_.diagnostics.masterVolume = engine.masterGain();
  view_.diagnostics.bufferSize = p_.sound.output().bufferSize();
  view_.diagnostics.sampleRate = AudioEngine::kSampleRate;
  view_.diagnostics.mp3DriftMs = static_cast<int>(p_.sound.engine().accompaniment().driftMs());
  view_.keySignatureSharps = p_.play.keySignatureSharps();
}

GuidanceViewState AppView::guidanceState() const {
  const KeyboardModes& m = p_.modes;
  GuidanceViewState v;
  v.guideStyle = guideStyleFor(m.visualGuide, p_.record.shortGuideLine);
  v.flashing = m.flashing;
  v.colouredChrono = m.colouredChronometer;
  v.lyricsOnNotes = p_.record.lyricsOnNotes;
  v.metronomeView = m.metronomeView;
  v.buttonsLocked = p_.pages.mainScreen().buttonsHidden();  // "Hide Buttons" hides the information text
  v.colours = view_.colours;
  v.correct = correctIcon_;
  v.error = errorIcon_;
  v.now = p_.clock.millis();
  v.information = informationText(p_.songRun.snapshot(), p_.sound.userEntry().name);
  return v;
}

void AppView::drawStartPicture() {
  Graphics& g = p_.graphics;
  const float w = static_cast<float>(g.width()), h = static_cast<float>(g.height());
  g.setColor(Color(255, 255, 255));
  // The start picture is drawn first and the logo over it, both centred; an image that failed to
  // load is skipped.
  for (const ImageHandle* img : {&startPicture_, &logo_}) {
    if (img->loaded()) {
      g.image(*img, (w - img->width) / 2, (h - img->height) / 2, float(img->width), float(img->height));
    }
  }
}

// Under the start picture until MyThread has loaded the instruments.
void AppView::drawLoadingBar() {
  Graphics& g = p_.graphics;
  const float w = static_cast<float>(g.width()), h = static_cast<float>(g.height());
  // In a 1920 x 1080 window the bar is 768 wide, starts at x = 576 and y = 1026, and is about 13
  // high.
  const float barW = 0.4f * w, barH = 0.012f * h, x = (w - barW) / 2, y = 0.95f * h;
  const float done = static_cast<float>(p_.sound.loadProgress());
  g.setColor(Color(80, 80, 80));
  g.setFill(true);
  g.rect(x, y, barW, barH);
  g.setColor(p_.text.buttonSelected);
  // The filled width is barW times the loader's progress; a progress of 0.5 fills 384 of the 768
  // pixels above.
  g.rect(x, y, barW * done, barH);
}

void AppView::drawHelpView() {
  // Nothing is drawn over the cleared background until the clock passes 2000 ms.
  if (p_.clock.millis() < kHelpViewDelayMs) return;
  Graphics& g = p_.graphics;
  g.setColor(Color(255, 255, 255));
  const float w = static_cast<float>(g.width());
  drawColumn(g, kHelpLeft, 0.02f * w);
  drawColumn(g, kHelpRight, 0.5f * w);
}

// Drawn over the keyboard at the bottom, from the first update after loading.
void AppView::drawDeviceNotice() {
  if (deviceNotice_.empty()) return;
  // Hidden until measureFrameRate has started the timer, and again once 20 seconds have passed.
  if (deviceNoticeFromMs_ < 0 || p_.clock.millis() - deviceNoticeFromMs_ > kNoticeMs) return;
  Graphics& g = p_.graphics;
  const float w = static_cast<float>(g.width()), h = static_cast<float>(g.height());
  const float textW = g.textWidth(FontSize::Small, deviceNotice_);
  const float boxH = 2.0f * g.lineHeight(FontSize::Small);
  // The text is centred; the box is two line heights tall, ends 1% of the height above the bottom,
  // and extends half its height past each end of the text.
  const float x = (w - textW) / 2, y = h - boxH - 0.01f * h;
  g.setFill(true);
  g.setColor(kNoticeBox);
  g.rect(x - 0.5f * boxH, y, textW + boxH, boxH);
  g.setColor(Color(255, 255, 255));
  g.text(FontSize::Small, deviceNotice_, x, y + 0.7f * boxH);
}

}  // namespace sorvane
