// sorvane_instrument_snapshot OUT.png [options]: draws one state of the
// keyboard in a hidden window and writes it as PNG.
//   --size WxH        window size (default 1366x768)
//   --scale NAME      major (default), minor, pentatonic, chromatic
//   --chords          a free-play chord set (C F G Am Dm) instead of a scale
//   --semitones       semitone keys on
//   --rotated         key 1 at the top
//   --keys N          key count (default 12)
//   --key K           look at key K (1-based) so that it sounds
//   --notation X      abc (default), doremi, off
//   --distance        distance to volume on (five marks per key)
//   --debug           the diagnostic overlay

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "instrument/instrument_view.h"
#include "platform/gui/gl_graphics.h"
#include "platform/gui/window.h"

using namespace sorvane;

namespace {

class SilentPlayer : public NotePlayer {
 public:
  void noteOn(int, int, int, NoteSource) override {}
  void noteOff(int, int, NoteSource) override {}
  void sendVibrato(int, int) override {}
  void sendDistanceVolume(int, int) override {}
};

std::vector<int> expand(const std::vector<int>& steps) {
  std::vector<int> v;
  const int n = static_cast<int>(steps.size());
  for (int i = 0; i < 36; ++i) v.push_back(steps[i % n] + 12 * (i / n));
  return v;
}

std::vector<int> scaleNamed(const std::string& name) {
  if (name == "minor") return expand({0, 2, 3, 5, 7, 8, 10});
  if (name == "pentatonic") return expand({0, 2, 4, 7, 9});
  if (name == "chromatic") return expand({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  return expand({0, 2, 4, 5, 7, 9, 11});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s OUT.png [--size WxH] [--scale NAME] [--chords] [--semitones] [--rotated]\n"
                         "       [--keys N] [--key K] [--notation abc|doremi|off] [--distance] [--debug]\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  int w = 1366, h = 768, keys = 12, key = 0;
  std::string scale = "major";
  bool chords = false;
  ManualClock clock;
  NoteLayout layout;
  SilentPlayer player;
  NoteSelector selector(clock, layout, player);
  InstrumentViewState state;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--size" && std::sscanf(next, "%dx%d", &w, &h) == 2) ++i;
    else if (a == "--scale") scale = argv[++i];
    else if (a == "--chords") chords = true;
    else if (a == "--semitones") layout.params.semitonesOn = true;
    else if (a == "--rotated") layout.params.rotated = true;
    else if (a == "--keys") keys = std::atoi(argv[++i]);
    else if (a == "--key") key = std::atoi(argv[++i]);
    else if (a == "--distance") state.distanceToVolume = selector.options.distanceToVolume = true;
    else if (a == "--debug") state.debug = true;
    else if (a == "--notation") {
      const std::string n = argv[++i];
      state.notation = n == "doremi" ? Notation::DoReMi : n == "off" ? Notation::Off : Notation::Abc;
    } else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  layout.resetFreePlay(scaleNamed(scale), 4, keys, 0);
  if (chords) {
    layout.applyChordSet({{"C", {48, 52, 55}}, {"F", {53, 57, 60}}, {"G", {55, 59, 62}}, {"Am", {57, 60, 64}},
                          {"Dm", {50, 53, 57}}});
  }
  selector.options.replay = true;

  Window window;
  WindowOptions options;
  options.width = w;
  options.height = h;
  options.visible = false;
  options.maximised = false;
  std::string error;
  if (!window.open(options, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  w = window.width();
  h = window.height();
  GlGraphics g;
  g.beginFrame(w, h);
  if (!g.loadFonts(std::string(SORVANE_RESOURCE_DIR) + "/times.ttf", h, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
  }
  state.logo = g.loadImage(std::string(SORVANE_RESOURCE_DIR) + "/icons/logo.png", h / 4);
  layout.computeGeometry(w, h);
  if (key > 0) {
    const Point p = layout.keyPoint(key);
    selector.selectNotes(p.x, p.y);
    state.gaze = {p.x, p.y};
    state.showGazeCircle = true;
  }
  InstrumentView view(layout, selector);
  view.drawBackground(g, state);
  view.drawKeyboard(g, state);
  view.drawOverlays(g, state);
  Image frame = g.readFrame();
  if (!frame.savePng(out, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %dx%d\n", out.c_str(), w, h);
  return 0;
}
