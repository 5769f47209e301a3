/*
 * Turns mouse moves and tracker samples into the published gaze points, and draws the tracker
 * status each frame. pollGaze takes a new sample from the first usable source in the order
 * IntelliGaze, EyeX, then the bridge feed (whose queue it empties) and runs it through filter_.
 * useSample then shifts it into window pixels, publishes it, moves the source off the mouse and
 * runs note selection. mouseMoved does the same for the mouse through mouseFilter_.
 * checkGazePresence, on main, tracks when eyes were last seen and clears the tracker point or
 * draws a warning once they have been gone long enough.
 */
#include "gaze/gaze_input.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace sorvane {
namespace {

constexpr int kTrackerFrameRate = 30;  // frames per second while a tracker feeds the gaze
constexpr int kMouseFrameRate = 1000;  // when the mouse is forced over a tracker
// A stamp outside 0 up to this bound is read as 0, so the conversion of the double to uint64_t in
// takeEyeXSample stays defined.
constexpr double kMaxStamp = 1.8e19;   // below 2^64

// Splits at each newline and drops a last piece only when it is empty and not the only one:
// "a\nb\n" gives two lines, while "" gives one empty line.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

GazeInput::GazeInput(Clock& clock, GazeHost& host, EyeXRuntime& eyeXRuntime,
                     IntelliGazeRuntime& intelliGazeRuntime, GazeLog log,
                     std::string applicationKey)
    : clock_(clock),
      host_(host),
      log_(log),
      eyeX_(eyeXRuntime, log),
      intelliGaze_(intelliGazeRuntime, clock, log, std::move(applicationKey)),
      gazeFeed_(&clock),
      filter_(clock) {}

void GazeInput::resetSources() {
  mouseIsGazeSource_.store(true);
  // The tracker rate is asked for even though the mouse becomes the source; main applies it when
  // it next takes the request.
  host_.setFrameRate(kTrackerFrameRate);
  forceMouse_.store(false);
  mouseGazePoint_.store(GazePoint{});
  trackerGazePoint_.store(GazePoint{});
}

void GazeInput::applySettings(const GazeSettings& settings) {
  filter_.setBlinkIgnoreTime(settings.blinkIgnoreTime);
  // A dispersion above 0 picks the classic filter with that dispersion; at 0 the adaptive filter
  // runs and the stored dispersion is left as it was.
  filter_.setClassic(settings.fixationDispersion > 0);
  if (settings.fixationDispersion > 0) filter_.setDispersion(settings.fixationDispersion);
  mouseFilter_.setDispersionFactor(settings.dispersionFactor);
  gazeWarning_ = settings.gazeWarning;
  supportContact_ = settings.supportContact;
}

void GazeInput::connectTracker() {
  intelliGaze_.connect();
  // When openApi gives up it marks the server absent, so a server that keeps refusing also falls
  // through to EyeX here.
  if (!intelliGaze_.present()) eyeX_.init();
}

std::string GazeInput::calibrationLabel() const {
  return intelliGaze_.present() ? "Calibrate;Intelligaze" : "Calibrate";
}

bool GazeInput::calibrate() { return intelliGaze_.calibrate(); }

void GazeInput::shutdownTracker() {
  intelliGaze_.close();  // prints and closes only when present
  eyeX_.shutdown();      // only when initialised
}

void GazeInput::windowResized() { intelliGaze_.windowResized(host_.window()); }

void GazeInput::mouseMoved(float x, float y) {
  // With the window inactive the mouse point goes to kNoGaze, so nothing lies under it. While
  // suspended, before start-up, or with a tracker as the source, the point keeps its last value.
  if (!host_.windowActive()) {
    mouseGazePoint_.store(kNoGaze);
    return;
  }
  if (host_.interfaceSuspended() || !mouseIsGazeSource() || !host_.startupComplete()) return;
  filterMouse(x, y);
  if (host_.noteSelectionEnabled()) host_.selectNotes();
}

void GazeInput::filterMouse(float x, float y) {
  // The filter judges the move against the last accepted point, the window height and the measured
  // frame rate; only an accepted move replaces the mouse point.
  if (mouseFilter_.accept(x, y, mouseGazePoint_.load(),
                          static_cast<float>(host_.window().height), host_.frameRate())) {
    mouseGazePoint_.store(GazePoint{x, y, 0.0f});
  }
}

void GazeInput::toggleForceMouse() {
  // forceMouse flips either way, but only a switch from the tracker to the mouse asks for 1000
  // frames per second. Turning forceMouse off leaves the mouse as the source until useSample takes
  // the next tracker sample.
  forceMouse_.store(!forceMouse());
  if (!mouseIsGazeSource_.exchange(true)) host_.setFrameRate(kMouseFrameRate);
}

void GazeInput::stepFixationSamples(int direction) {
  const int n = filter_.fixationSamples();
  // The count moves by one and stays within the filter's bounds; a step past a bound still prints
  // the unchanged count.
  if (direction < 0 && n > GazeFilter::kMinFixationSamples) filter_.setFixationSamples(n - 1);
  if (direction > 0 && n < GazeFilter::kMaxFixationSamples) filter_.setFixationSamples(n + 1);
  log_(std::to_string(filter_.fixationSamples()) + "\n");
}

void GazeInput::stepDispersionFactor(int direction) {
  // Steps of 0.1 either way; any limit on the result is left to MouseFilter's setter.
  mouseFilter_.setDispersionFactor(mouseFilter_.dispersionFactor() + (direction < 0 ? -0.1f : 0.1f));
}

bool GazeInput::takeIntelliGazeSample() {
  IntelliGazeSample s = intelliGaze_.sample();
  if (!haveIntelliGazeStamp_) {  // the first look only learns the stamp
    haveIntelliGazeStamp_ = true;
    lastIntelliGazeStamp_ = s.stamp;
    return false;
  }
  // An unchanged stamp means no new record. The new stamp stays pending until pollGaze has
  // filtered the sample, and only then becomes the last stamp.
  if (s.stamp == lastIntelliGazeStamp_) return false;
  rawGaze_ = GazePoint{static_cast<float>(s.x), static_cast<float>(s.y), 0.0f};
  pendingIntelliGazeStamp_ = s.stamp;
  return true;
}

bool GazeInput::takeEyeXSample() {
  TxGazePointDataEventParams s = eyeX_.gazeSample();
  uint64_t stamp = s.timestamp >= 0.0 && s.timestamp < kMaxStamp
                       ? static_cast<uint64_t>(s.timestamp) : 0;
  if (!haveEyeXStamp_) {
    haveEyeXStamp_ = true;
    lastEyeXStamp_ = stamp;
    return false;
  }
  // As for IntelliGaze: a repeated stamp is no new sample, and the new one waits in
  // pendingEyeXStamp_ until pollGaze commits it.
  if (stamp == lastEyeXStamp_) return false;
  rawGaze_ = GazePoint{static_cast<float>(s.x), static_cast<float>(s.y), 0.0f};
  pendingEyeXStamp_ = stamp;
  return true;
}

bool GazeInput::takeFeedSample() {
  GazeFeedSample s;
  // take is given the count of the last sample used, and the taken sample's count becomes the new
  // mark. Each sample is thus used once, and the loop in pollGaze ends when take finds none.
  if (!gazeFeed_.take(lastFeedCount_, &s)) return false;
  lastFeedCount_ = s.count;
  // Normalized coordinates become screen pixels; for example, x 0.5 on a 1366-pixel-wide screen
  // gives 683.
  if (s.normalized) {
    s.x *= static_cast<float>(host_.screenWidth());
    s.y *= static_cast<float>(host_.screenHeight());
  }
  rawGaze_ = GazePoint{s.x, s.y, 0.0f};
  rawGazeTime_ = static_cast<uint32_t>(s.tMs);
  return true;
}

void GazeInput::pollGaze() {
  // While suspended nothing is read, so the tracker point keeps its value; an inactive window
  // publishes kNoGaze instead.
  if (host_.interfaceSuspended()) return;
  if (!host_.windowActive()) {
    trackerGazePoint_.store(kNoGaze);
    return;
  }
  // IntelliGaze wins over EyeX, and EyeX wins over the feed. A vendor source yields at most one
  // sample per call, while the feed is drained with each sample filtered at its own arrival time.
  const bool fromIntelliGaze = intelliGaze_.usable();
  if (fromIntelliGaze) {
    if (!takeIntelliGazeSample()) return;
  } else if (eyeX_.ok()) {
    if (!takeEyeXSample()) return;
  } else if (gazeFeed_.active()) {
    // Every queued bridge sample, in order, each at its arrival time.
    while (takeFeedSample()) useSample(filter_.filterGaze(rawGaze_, static_cast<float>(host_.screenHeight()), rawGazeTime_));
    return;
  } else {
    // With no tracker at all, the gaze frame rate simply mirrors the main loop's measured rate.
    gazeFrameRate_.store(static_cast<int>(host_.frameRate()), std::memory_order_relaxed);
    return;
  }

  const GazePoint filtered = filter_.filterGaze(rawGaze_, static_cast<float>(host_.screenHeight()));
  if (fromIntelliGaze) {
    lastIntelliGazeStamp_ = pendingIntelliGazeStamp_;
  } else {
    lastEyeXStamp_ = pendingEyeXStamp_;
  }
  useSample(filtered);
}

void GazeInput::useSample(GazePoint filtered) {
  WindowRect w = host_.window();
  if (tap_.on()) {
    // A raw (0, 0) goes to the tap as a lost sample. Other points are shifted by the window
    // origin, like the filtered point below: a screen x of 600 in a window at x 100 gives 500.
    const bool lost = rawGaze_.x == 0.0f && rawGaze_.y == 0.0f;
    tap_.put(GazeTap::Sample{static_cast<int64_t>(clock_.millis()), lost ? 0.0f : rawGaze_.x - w.x,
                             lost ? 0.0f : rawGaze_.y - w.y});
  }
  trackerGazePoint_.store(GazePoint{filtered.x - w.x, filtered.y - w.y, 0.0f});
  // exchange returns true only for the first tracker sample after the mouse was the source, so the
  // 30 frames per second request is made once per switch; with forceMouse on, the mouse stays the
  // source.
  if (!forceMouse() && mouseIsGazeSource_.exchange(false)) host_.setFrameRate(kTrackerFrameRate);
  updateGazeFrameRate();
  if (host_.noteSelectionEnabled()) host_.selectNotes();
}

void GazeInput::updateGazeFrameRate() {
  const uint64_t now = static_cast<uint64_t>(clock_.millis());
  const uint64_t dt = now - lastGazeSampleTime_.load();
  // Two samples within one millisecond give no rate; keep the last one.
  if (dt > 0) {
    // Weights the running rate 0.8 and this interval's rate 0.2. From 30 with 20 ms since the last
    // sample, 0.8 × 30 + 0.2 × 50 = 34, truncated on store. The first sample is measured against
    // time 0.
    double rate = 0.8 * gazeFrameRate() + 0.2 * 1000.0 / static_cast<double>(dt);
    gazeFrameRate_.store(static_cast<int>(rate), std::memory_order_relaxed);
  }
  lastGazeSampleTime_.store(now);
}

void GazeInput::hideStatusWindowForPage() {
  if (intelliGaze_.statusWindowShown()) intelliGaze_.hideStatusWindow();
}

void GazeInput::checkGazePresence(Graphics& g) {
  const int64_t now = clock_.millis();
  // The unseen time starts at the first frame, so the warning counts from the first check and not
  // from clock zero.
  if (!framesStarted_) {
    framesStarted_ = true;
    lastEyeSeenTime_ = now;
  }
  if (intelliGaze_.eyesSeen()) {
    // placeStatusWindow redraws the status window only when it is hidden or our window has moved.
    intelliGaze_.placeStatusWindow(host_.window());
    lastEyeSeenTime_ = now;
    return;
  }
  if (eyeX_.ok()) {
    TxEyePositionDataEventParams eyes = eyeX_.eyeSample();
    if (eyes.hasLeftEyePosition || eyes.hasRightEyePosition) {
      drawEyeBox(g, eyes);
      lastEyeSeenTime_ = now;
      return;
    }
  }
  // A bridge sends no eye data: its samples are the sign of eyes.
  if (feedIsSource()) {
    // max keeps the last-seen time from moving back when the feed's last sample is older.
    lastEyeSeenTime_ = std::max(lastEyeSeenTime_, static_cast<int64_t>(lastGazeSampleTime()));
  }
  const int64_t unseen = now - lastEyeSeenTime_;
  // The lost point comes first. The warning needs the longer wait and gazeWarning_, and it first
  // hides a shown IntelliGaze status window.
  if (unseen > kGazeLostMs) trackerGazePoint_.store(kNoGaze);
  if (unseen > kGazeWarningMs && gazeWarning_) {
    if (intelliGaze_.statusWindowShown() && intelliGaze_.usable()) intelliGaze_.hideStatusWindow();
    drawNoGazeWarning(g);
  }
}

void GazeInput::drawEyeBox(Graphics& g, const TxEyePositionDataEventParams& eyes) const {
  const float w = static_cast<float>(g.width()), h = static_cast<float>(g.height());
  g.setColor(Color(255, 255, 255));
  g.setFill(false);
  // The outline spans 86% to 98% of the width and 85% to 97% of the height.
  g.rect(0.86f * w, 0.85f * h, 0.12f * w, 0.12f * h);
  g.setFill(true);
  // A normalized x of 0 lands at 0.98 w and 1 at 0.86 w. The radius shrinks from 0.018 h at z 0 to
  // 0.0036 h at z 1.
  auto eye = [&](double x, double y, double z) {
    // Mirrored, so the player sees the eyes as in a mirror; nearer is larger.
    g.circle(w * (0.98f - 0.12f * static_cast<float>(x)), h * (0.85f + 0.12f * static_cast<float>(y)),
             (1.0f - 0.8f * static_cast<float>(z)) * 0.12f * h * 0.15f);
  };
  if (eyes.hasLeftEyePosition) {
    eye(eyes.leftEyeXNormalized, eyes.leftEyeYNormalized, eyes.leftEyeZNormalized);
  }
  if (eyes.hasRightEyePosition) {
    eye(eyes.rightEyeXNormalized, eyes.rightEyeYNormalized, eyes.rightEyeZNormalized);
  }
}

void GazeInput::drawNoGazeWarning(Graphics& g) const {
  const float w = static_cast<float>(g.width()), h = static_cast<float>(g.height());
  const FontSize font = FontSize::Small;
  // The message ends in a newline, so the contact text starts its own line; a trailing newline in
  // the contact adds no empty line.
  const std::vector<std::string> lines = splitLines(kNoGazeMessage + supportContact_);
  const float lineHeight = g.lineHeight(font);
  float textWidth = 0.0f;
  for (const std::string& line : lines) textWidth = std::max(textWidth, g.textWidth(font, line));

  // The block is centred on a point that lies left of 0.98 × 0.99 of the width by the width of a
  // fixed phrase from the message.
  const float centreX = 0.98f * 0.99f * w - g.textWidth(font, "If you have trouble setting up");
  const float left = centreX - textWidth / 2.0f;
  const float baseline = 0.85f * h;
  const float margin = 0.01f * h;

  g.setFill(true);
  g.setColor(Color(0, 0, 0, 127));
  // The half-transparent backdrop starts 0.7 line heights above the first baseline and covers one
  // line height per line, with the margin added on every side.
  g.rect(left - margin, baseline - 0.7f * lineHeight - margin, textWidth + 2.0f * margin,
         lineHeight * static_cast<float>(lines.size()) + 2.0f * margin);
  g.setColor(Color(255, 255, 255));
  for (size_t i = 0; i < lines.size(); ++i) {
    g.text(font, lines[i], left, baseline + lineHeight * static_cast<float>(i));
  }
}

}  // namespace sorvane
