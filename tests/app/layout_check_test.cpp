// The layout check: every state a user can reach (each page, each practice
// mode with a song, buttons shown or hidden, MIDI OUT on or off), at four
// window sizes, through the whole program in process. In each, the dwell
// targets the frame offers must not overlap, must not be smaller than the
// smallest main screen button, must not lie on a rest area the guidance
// sends the eyes to, must not cover a key of the ring while the keyboard
// plays, and their labels must stay inside the window without running into
// each other. Faults are reported by the names of the controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_driver.h"
#include "app/app_probe.h"
#include "ui/label.h"

namespace sorvane {
namespace {

// The smallest control of the main screen and its pages: the volume and
// parameters steppers, 0.075 of the reference length.
constexpr float kSmallestButton = 0.075f;

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{1366, 768}, {1920, 1080}, {1280, 1024}, {1024, 600}};

std::string describe(const OfferedTarget& t) {
  if (t.name.empty()) return "a note button";
  std::string n = t.name;
  std::replace(n.begin(), n.end(), ';', ' ');
  return "\"" + n + "\"";
}

// The parameters page's scale list is one column over the window's height,
// laid out by the number of scales; it stays as it is until it pages.
bool inScaleList(const OfferedTarget& t) {
  static const char* kNames[] = {"Major", "Natural Minor", "Harmonic Minor", "Major Pentatonic", "Minor Pentatonic",
                                 "Blues", "Dorian", "Mixolydian", "Chromatic", "Triads", "Pop", "Minor"};
  return std::find(std::begin(kNames), std::end(kNames), t.name) != std::end(kNames);
}

struct Box {
  float left, top, right, bottom;
};

// Where a button's label lies (as DwellButton draws it); false when it shows none.
bool labelBox(const OfferedTarget& t, const Graphics& g, Box* box) {
  if (t.label.empty() || (t.hasIcon && !t.labelBelowIcon)) return false;
  const std::vector<std::string> lines = labelLines(t.label);
  if (lines.empty()) return false;
  float width = 0;
  for (const std::string& l : lines) width = std::max(width, g.textWidth(FontSize::Small, l));
  const float line = g.lineHeight(FontSize::Small);
  const float firstBaseline = t.hasIcon ? t.centre.y + 0.3f * t.radius + 0.2f * t.radius / static_cast<float>(lines.size())
                                        : t.centre.y + 0.03f * g.height();
  box->left = t.centre.x - width / 2;
  box->right = t.centre.x + width / 2;
  box->top = firstBaseline - 0.8f * line;
  box->bottom = firstBaseline + static_cast<float>(lines.size() - 1) * line + 0.2f * line;
  return true;
}

bool overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// What the frame offers, and what it must keep clear.
struct Scene {
  std::vector<OfferedTarget> targets;
  bool keyboardPlays = false;  // the keyboard is drawn and takes the gaze
  // A song is loaded and no page is open: the guidance may send the eyes to
  // a rest area. (The volume page's five rows cannot all keep clear of the
  // left one; it is opened and closed on purpose, not while following.)
  bool guidance = false;
  LayoutGeometry ring;
  std::vector<Point> semitoneKeys;  // centres of the playable semitone keys
  std::string information;          // the song's information text at the top right, when drawn
};

std::vector<std::string> layoutFaults(const Scene& s, const Graphics& g) {
  std::vector<std::string> faults;
  const float w = static_cast<float>(g.width()), h = static_cast<float>(g.height());
  const float reference = std::min(h, 0.5625f * w);
  const std::vector<OfferedTarget>& t = s.targets;
  const Point centre{w / 2, h / 2};
  auto dist = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); };
  for (size_t i = 0; i < t.size(); ++i) {
    const bool note = t[i].name.empty();
    for (size_t j = i + 1; j < t.size(); ++j) {
      // Neighbouring note buttons share the ring; they are the keys themselves.
      if (note && t[j].name.empty()) continue;
      // Rings that only touch (within a pixel) share no point a look could rest on.
      if (dist(t[i].centre, t[j].centre) < t[i].radius + t[j].radius - 1.0f)
        faults.push_back(describe(t[i]) + " overlaps " + describe(t[j]));
    }
    if (note) continue;
    if (t[i].radius < kSmallestButton * reference - 0.5f && !inScaleList(t[i]))
      faults.push_back(describe(t[i]) + " is smaller than the smallest main screen button");
    if (s.guidance) {
      for (float x : {0.05f, 0.95f}) {
        if (dist(t[i].centre, Point{x * w, 0.5f * h}) < t[i].radius)
          faults.push_back(describe(t[i]) + " lies on the rest area at " + std::to_string(x) + " W");
      }
    }
    if (s.keyboardPlays) {
      bool covers = dist(t[i].centre, centre) - t[i].radius < s.ring.outerRadius;
      for (Point p : s.semitoneKeys) covers = covers || dist(t[i].centre, p) < t[i].radius + s.ring.semitoneRadius;
      if (covers) faults.push_back(describe(t[i]) + " covers a key of the ring");
    }
  }
  if (!s.information.empty()) {
    // The box the information text fills: centred on 0.9 W, first baseline at 0.03 H.
    std::vector<std::string> lines;
    for (size_t from = 0;;) {
      const size_t nl = s.information.find('\n', from);
      lines.push_back(s.information.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
      if (nl == std::string::npos) break;
      from = nl + 1;
    }
    float width = 0;
    for (const std::string& l : lines) width = std::max(width, g.textWidth(FontSize::Small, l));
    const float lh = g.lineHeight(FontSize::Small), margin = 0.01f * h;
    const Box info{0.9f * w - width / 2 - margin, 0.03f * h - 0.8f * lh - margin, 0.9f * w + width / 2 + margin,
                   0.03f * h - 0.8f * lh + lh * static_cast<float>(lines.size()) + margin};
    for (const OfferedTarget& o : t) {
      const float nx = std::clamp(o.centre.x, info.left, info.right), ny = std::clamp(o.centre.y, info.top, info.bottom);
      if (std::hypot(o.centre.x - nx, o.centre.y - ny) < o.radius)
        faults.push_back(describe(o) + " lies on the information text");
    }
  }
  std::vector<std::pair<size_t, Box>> labels;
  for (size_t i = 0; i < t.size(); ++i) {
    Box b;
    if (!labelBox(t[i], g, &b)) continue;
    if (b.left < 0 || b.top < 0 || b.right > w || b.bottom > h)
      faults.push_back("the label of " + describe(t[i]) + " leaves the window");
    for (const auto& [k, other] : labels)
      if (overlap(b, other)) faults.push_back("the label of " + describe(t[i]) + " runs into that of " + describe(t[k]));
    labels.emplace_back(i, b);
  }
  return faults;
}

class LayoutCheckTest : public ::testing::Test {
 public:
  void start(Size size) { d.start(size.w, size.h); }
  void frames(int ms = 150) { d.frames(ms); }
  void click(float fx, float fy) { d.click(fx, fy); }
  void click(const DwellButton& b) { d.click(b); }
  void command(CommandKind kind, int value = 0) { d.command(kind, value); }
  void loadSong(int mode) {
    d.loadSong(mode);
    ASSERT_EQ(app().loadedSong(), d.song.path);
  }
  App& app() { return d.app(); }

  Scene scene() {
    frames(100);
    Scene s;
    s.targets = d.offered();
    const Page* top = app().topPage();
    s.keyboardPlays = !top->takesGaze() && !top->blocksPlaying();
    s.guidance = AppProbe(app()).songRun().hasSong() && !top->takesGaze() && !AppProbe(app()).mainScreen().volumeOpen();
    if (AppProbe(app()).songRun().hasSong() && top == &AppProbe(app()).mainScreen() && !AppProbe(app()).mainScreen().buttonsHidden())
      s.information = informationText(AppProbe(app()).songRun().snapshot(), AppProbe(app()).sound().userEntry().name);
    const NoteLayout& layout = AppProbe(app()).play().layout();
    s.ring = layout.geometry();
    if (layout.params.semitonesOn)
      for (int k = 1; k <= layout.keyCount(); ++k)
        if (layout.markOf(k) == 1) s.semitoneKeys.push_back(layout.keyPoint(-k));
    return s;
  }

  AppDriver d{"layout"};
  const CatalogEntry& folder_ = d.folder;
  const CatalogEntry& song_ = d.song;
};

struct State {
  std::string name;
  std::function<void(LayoutCheckTest&)> reach;
};

TEST_F(LayoutCheckTest, NoTwoOfferedTargetsOverlapInAnyStateAtAnySize) {
  // How a user gets there, from a fresh start in free play.
  auto& t = *this;
  const std::vector<State> states = {
      {"free play", [](LayoutCheckTest&) {}},
      {"parameters page", [](LayoutCheckTest& f) { f.click(0.07f, 0.11f); }},
      {"volume page", [](LayoutCheckTest& f) { f.click(0.2f, 0.11f); }},
      {"catalog page", [](LayoutCheckTest& f) { f.click(0.06f, 0.89f); }},
      {"catalog folder", [&t](LayoutCheckTest& f) {
         f.click(0.06f, 0.89f);
         f.click(t.folder_.centreX, t.folder_.centreY);
         f.click(0.93f, 0.12f);
       }},
      {"options page", [](LayoutCheckTest& f) { f.click(0.18f, 0.89f); }},
      {"options page with a song", [](LayoutCheckTest& f) {
         f.loadSong(1);
         f.click(0.18f, 0.89f);
       }},
      {"advanced page", [](LayoutCheckTest& f) { f.command(CommandKind::ToggleAdvancedPage); }},
      {"advanced page, MIDI OUT on", [](LayoutCheckTest& f) {
         f.command(CommandKind::ToggleAdvancedPage);
         f.click(AppProbe(f.app()).advancedPage().midiOut);
       }},
      {"gaze check, results", [](LayoutCheckTest& f) {
         f.command(CommandKind::ToggleAdvancedPage);
         f.click(AppProbe(f.app()).advancedPage().gazeCheck);
         f.frames(11000);  // the five targets, two seconds each
       }},
      {"free play, dwell notes", [](LayoutCheckTest& f) {
         f.command(CommandKind::ToggleAdvancedPage);
         f.click(AppProbe(f.app()).advancedPage().dwellNotes);
         f.click(AppProbe(f.app()).advancedPage().select);
       }},
  };
  std::vector<State> all = states;
  const char* modeNames[] = {"with rhythm", "without rhythm", "memory game"};
  for (int mode = 0; mode < 3; ++mode) {
    const std::string m = modeNames[mode];
    all.push_back({(("catalog, song chosen, " + m)), [&t, mode](LayoutCheckTest& f) {
                     f.click(0.06f, 0.89f);
                     f.click(t.folder_.centreX, t.folder_.centreY);
                     f.click(0.93f, 0.12f);
                     f.click(t.song_.centreX, t.song_.centreY);
                     f.click(AppProbe(f.app()).catalogScreen().modeGroup().buttons[static_cast<size_t>(mode)]);
                   }});
    all.push_back({(("song loaded, " + m)), [mode](LayoutCheckTest& f) { f.loadSong(mode); }});
    all.push_back({(("song playing, " + m)), [mode](LayoutCheckTest& f) {
                     f.loadSong(mode);
                     f.command(CommandKind::StopPlay, 1);
                   }});
    all.push_back({(("song loaded, volume page, " + m)), [mode](LayoutCheckTest& f) {
                     f.loadSong(mode);
                     f.click(0.2f, 0.11f);
                   }});
  }
  all.push_back({"a folder of 40 songs, page 2", [](LayoutCheckTest& f) {
                   f.click(0.06f, 0.89f);
                   f.click(f.d.folder.centreX, f.d.folder.centreY);
                   f.click(0.93f, 0.12f);
                   f.click(AppProbe(f.app()).catalogScreen().grid()->nextButton());
                 }});
  all.push_back({"song paused, with rhythm", [](LayoutCheckTest& f) {
                   f.loadSong(0);
                   f.command(CommandKind::StopPlay, 1);
                   f.command(CommandKind::TogglePause, 1);
                 }});
  all.push_back({"buttons hidden, without rhythm", [](LayoutCheckTest& f) {
                   f.loadSong(1);
                   f.click(AppProbe(f.app()).mainScreen().hideButton());
                   f.click(AppProbe(f.app()).mainScreen().hideButton());
                 }});
  all.push_back({"memory game, repeating", [](LayoutCheckTest& f) {
                   f.loadSong(2);
                   f.command(CommandKind::StopPlay, 1);
                   f.frames(8000);  // the demonstration ends; the note buttons take over
                 }});

  std::ostringstream report;
  int withInformation = 0;
  for (Size size : kSizes) {
    for (const State& s : all) {
      d.longCatalog = s.name.rfind("a folder of 40", 0) == 0;
      start(size);
      s.reach(*this);
      const Scene sc = scene();
      withInformation += !sc.information.empty();
      if (sc.targets.empty()) report << size.w << "x" << size.h << ", " << s.name << ": nothing offered\n";
      for (const std::string& fault : layoutFaults(sc, d.graphics()))
        report << size.w << "x" << size.h << ", " << s.name << ": " << fault << "\n";
    }
  }
  EXPECT_EQ(report.str(), "");
  EXPECT_GT(withInformation, 0) << "the information text was never in the way to check";
}

}  // namespace
}  // namespace sorvane
