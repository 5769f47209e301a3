/*
 * Runs a timed gaze check and then shows its outcome. start records the clock time and clears the
 * previous run; addSample keeps only the samples that fall inside the check window; update calls
 * finish on the first frame after kEndMs has passed. finish passes the samples to
 * analyseGazeCheck, wraps describeGazeCheck's text for display, and marks a valid result as
 * waiting so that takeResult hands it out once. While the check runs, draw shows the current
 * target and update skips the buttons; afterwards "Back" closes the page and "Again" restarts the
 * check.
 */
#include "ui/gaze_check_page.h"

#include <algorithm>
#include <cmath>

namespace sorvane {
namespace {

// The words are long: wrapped at about this many characters a line.
constexpr size_t kLineChars = 110;

// Splits the text at single blanks and fills lines greedily. A line may hold up to kLineChars
// bytes, and a word longer than that sits alone on its line. Example: two 60-byte words need 60 +
// 1 + 60 = 121 > 110, so they go on two lines.
std::vector<std::string> wrap(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.find(' ', from);
    if (to == std::string::npos) to = text.size();
    const std::string word = text.substr(from, to - from);
    if (!line.empty() && line.size() + 1 + word.size() > kLineChars) {
      out.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    // Past the last word, `to` is text.size(), so this step ends the loop.
    from = to + 1;
  }
  // Flushes the last partial line; an empty text gives no lines.
  if (!line.empty()) out.push_back(line);
  return out;
}

}  // namespace

void GazeCheckPage::setup(const ControlFactory& f) {
  ButtonSpec b{"Back", 0.93f, 0.12f, 0.09f, "correct.png"};
  b.momentary = true;
  back = f.button(b);
  ButtonSpec a{"Again", 0.93f, 0.3f, 0.09f};
  a.momentary = true;
  again = f.button(a);
}

void GazeCheckPage::start(const UiContext& ui) {
  // Times come from the UI clock, or are 0 when there is none.
  startMs_ = ui.clock ? ui.clock->millis() : 0;
  running_ = true;
  // A new run drops any result that was not taken, along with the previous samples and text.
  resultWaiting_ = false;
  samples_.clear();
  lines_.clear();
}

void GazeCheckPage::addSample(const GazeCheckSample& s) {
  // Keeps only samples in [startMs_, startMs_ + kEndMs) that arrive while running; anything
  // outside that window or after finish is not analysed.
  if (running_ && s.tMs >= startMs_ && s.tMs < startMs_ + kEndMs) samples_.push_back(s);
}

void GazeCheckPage::finish(const UiContext& ui) {
  running_ = false;
  result_ = analyseGazeCheck(samples_, startMs_, ui.windowWidth, ui.windowHeight);
  // Only a valid result is offered to takeResult, but the text lines are built in every case.
  resultWaiting_ = result_.valid;
  lines_.clear();
  for (const std::string& l : describeGazeCheck(result_))
    for (const std::string& w : wrap(l)) lines_.push_back(w);
}

bool GazeCheckPage::takeResult(GazeCheckResult* r) {
  if (!resultWaiting_) return false;
  // Clearing the flag before the copy makes each run's result available only once.
  resultWaiting_ = false;
  *r = result_;
  return true;
}

void GazeCheckPage::update(UiContext& ui, CommandSink& out) {
  const int64_t now = ui.clock ? ui.clock->millis() : 0;
  if (running_) {
    // The return also covers the frame in which finish runs, so the buttons first respond on the
    // next frame.
    if (now - startMs_ >= kEndMs) finish(ui);
    return;  // the targets take the gaze: no buttons meanwhile
  }
  back.update(ui);
  if (back.fired) out.post(CommandKind::ClosePage);
  again.update(ui);
  if (again.fired) start(ui);
}

void GazeCheckPage::draw(Graphics& g, const UiContext& ui) const {
  const float w = static_cast<float>(ui.windowWidth), h = static_cast<float>(ui.windowHeight);
  g.setFill(true);
  g.setColor(Color(0, 0, 0));
  g.rect(0, 0, w, h);
  const int64_t now = ui.clock ? ui.clock->millis() : 0;
  if (running_) {
    // Target index = elapsed / kGazeCheckTargetMs, clamped to the valid range. With 2000 ms
    // targets, 4500 ms elapsed gives index 2, the third target. The clamp holds the last target if
    // a frame draws past the window before finish has run.
    const int i = static_cast<int>(std::clamp<int64_t>((now - startMs_) / kGazeCheckTargetMs, 0, kGazeCheckTargets - 1));
    const GazeCheckPoint t = gazeCheckTargets()[static_cast<size_t>(i)];
    // Each target is a white disc with a radius of 3 % of the window height, with a red centre a
    // quarter of that size.
    const float r = 0.03f * h;
    g.setColor(Color(255, 255, 255));
    g.circle(t.x * w, t.y * h, r);
    g.setColor(Color(200, 0, 0));
    g.circle(t.x * w, t.y * h, 0.25f * r);
    g.setColor(Color(255, 255, 255));
    const std::string hint = "Look at the red dot (" + std::to_string(i + 1) + " of 5)";
    g.text(FontSize::Medium, hint, 0.5f * w - 0.5f * g.textWidth(FontSize::Medium, hint), 0.97f * h);
    return;
  }
  // The samples around each target, and where the target was.
  for (size_t i = 0; i < result_.targets.size(); ++i) {
    const GazeCheckTarget& t = result_.targets[i];
    g.setColor(Color(120, 120, 120));
    // The result's target points and the samples below are drawn without scaling, so they are in
    // window pixels, unlike the fractional targets above. Each cross has arms of 2 % of the
    // height.
    g.line(t.target.x - 0.02f * h, t.target.y, t.target.x + 0.02f * h, t.target.y);
    g.line(t.target.x, t.target.y - 0.02f * h, t.target.x, t.target.y + 0.02f * h);
  }
  g.setColor(Color(91, 222, 224));
  for (const GazeCheckSample& s : samples_)
    if (!(s.x == 0.0f && s.y == 0.0f)) g.circle(s.x, s.y, 0.003f * h);
  g.setColor(Color(255, 255, 255));
  const float lineHeight = g.lineHeight(FontSize::Small);
  float y = 0.3f * h;
  for (const std::string& l : lines_) {
    g.text(FontSize::Small, l, 0.03f * w, y);
    y += lineHeight;
  }
  back.draw(g, ui);
  again.draw(g, ui);
}

}  // namespace sorvane
