// CPU time of a frame in the real window: the free-play keyboard and a page
// of dwell buttons with labels, each drawn for a number of frames (180 by
// default) through GlGraphics, as the program draws them. The figure is the
// process CPU time (every thread, so a software rasteriser's threads count)
// divided by the frames, and the wall time beside it, with the number of
// frames that showed the kept pixels of the cached layer (keyboard, or the
// page's still buttons) instead of drawing it.
//
//   xvfb-run -a -s "-screen 0 1366x768x24" build/bench/frame [FRAMES] [--shot PREFIX] [--only free|page]
//
// --shot writes the last frame of each scene as PREFIX-free.png and
// PREFIX-page.png, to compare the look before and after a drawing change.

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "instrument/instrument_view.h"
#include "instrument/note_dwell_buttons.h"
#include "instrument/note_layout.h"
#include "instrument/note_selection.h"
#include "platform/clock.h"
#include "platform/gui/gl_graphics.h"
#include "platform/gui/window.h"
#include "settings/persisted_parameters.h"
#include "settings/scales_file.h"
#include "settings/text_settings.h"
#include "songs/catalog_page.h"
#include "songs/song_catalog.h"
#include "ui/dwell_button.h"
#include "ui/ui_context.h"

#include <GLFW/glfw3.h>

namespace sorvane {
namespace {

double seconds(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

class SilentPlayer final : public NotePlayer {
 public:
  void noteOn(int, int, int, NoteSource) override {}
  void noteOff(int, int, NoteSource) override {}
  void sendVibrato(int, int) override {}
  void sendDistanceVolume(int, int) override {}
};

struct Result {
  double cpuMsPerFrame = 0;
  double wallMsPerFrame = 0;
  int keptFrames = 0;  // frames that showed the cached layer's kept pixels
};

// Draws `frames` frames through `draw(frame)`, swapping each; the first
// frames warm the glyph atlas and the caches and are not counted.
Result measure(Window& window, GlGraphics& g, int frames, const std::function<void(int)>& draw,
               const std::string& shot) {
  constexpr int kWarmUp = 10;
  auto frame = [&](int i) {
    glfwPollEvents();
    g.beginFrame(window.width(), window.height());
    draw(i);
  };
  for (int i = 0; i < kWarmUp; ++i) {
    frame(i);
    glfwSwapBuffers(window.handle());
  }
  Result r;
  const double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = seconds(CLOCK_MONOTONIC);
  for (int i = 0; i < frames; ++i) {
    frame(kWarmUp + i);
    if (g.lastLayerResult() == GlGraphics::LayerResult::Reused) ++r.keptFrames;
    if (i == frames - 1 && !shot.empty()) {
      std::string error;
      if (!g.readFrame().savePng(shot, &error)) std::fprintf(stderr, "frame: %s\n", error.c_str());
    }
    glfwSwapBuffers(window.handle());
  }
  r.cpuMsPerFrame = 1000.0 * (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / frames;
  r.wallMsPerFrame = 1000.0 * (seconds(CLOCK_MONOTONIC) - wall0) / frames;
  return r;
}

// The keyboard as free play shows it at start: the first scale, factory
// parameters, the resource folder's settings, the catalog button and the
// no-gaze text box. The gaze walks round the ring, entering a new key every
// ten frames or so (a quick melody), so the active key keeps changing.
Result freePlay(Window& window, GlGraphics& g, const std::string& res, int frames, const std::string& shot) {
  ManualClock clock;
  PersistedParameters params;
  params.setFactoryDefaults();
  TextSettings text;
  ConfigMessages messages;
  loadTextSettings(res, &text, &messages);
  std::vector<KeyLayout> scales;
  loadScales(res, &scales, &messages);
  const KeyLayout scale = scales.empty() ? builtInMajorScale() : scales.front();

  NoteLayout layout;
  SilentPlayer player;
  NoteSelector selector(clock, layout, player);
  NoteDwellButtons noteButtons(layout, selector);
  InstrumentView view(layout, selector);
  layout.params.outerFactor = params.record.outerRadiusFactor;
  layout.params.innerFactor = params.record.innerRadiusFactor;
  layout.params.keyCount = params.record.numberOfKeys;
  layout.params.firstNote = params.record.firstNote;
  layout.params.semitonesOn = params.record.semitonesShown;
  layout.params.innerRelease = text.innerRelease;
  layout.resetFreePlay(scale.offsets, 4, params.record.numberOfKeys, params.record.firstNote);
  layout.updateSemitoneMarks(scale.semitonesAllowed);

  UiContext ui;
  ui.clock = &clock;
  ui.parameters = &params;
  ui.windowWidth = window.width();
  ui.windowHeight = window.height();
  const uint32_t dwell = 1000000, alive = 500000;
  noteButtons.rebuild(ui, &dwell, &alive, text.buttonSelected);
  DwellButtonSetup cs;
  cs.text = "Catalog";
  cs.centreX = 0.06f;
  cs.centreY = 0.89f;
  cs.size = 0.1f;
  cs.dwellTime = &dwell;
  cs.aliveTime = &alive;
  cs.colorNormal = text.buttonNormal;
  cs.iconSelected = g.loadImage(res + "icons/catalog.png");
  DwellButton catalogButton;
  catalogButton.setup(cs, ui);

  InstrumentViewState s;
  for (int i = 0; i < 12; ++i) s.colours.pitch[i] = text.noteColors[static_cast<size_t>(i)];
  s.colours.background = text.backgroundColor;
  s.logo = g.loadImage(res + "icons/logo.png", static_cast<int>(0.25 * window.height()));
  s.buttonColour = text.buttonSelected;
  const int notation = params.record.notation;
  s.notation = notation >= 0 && notation <= 2 ? static_cast<Notation>(notation) : Notation::DoReMi;
  const std::string warning = "No gaze data received.\nIf you have trouble setting up\nyour eye-tracker contact us at\n" +
                              text.supportContact;
  return measure(window, g, frames, [&](int i) {
    layout.computeGeometry(window.width(), window.height());
    const LayoutGeometry& geo = layout.geometry();
    const Point p = layout.pointAt(0.05f * static_cast<float>(i), 0.5f * (geo.innerRadius + geo.outerRadius));
    clock.advanceMillis(33);
    selector.selectNotes(p.x, p.y);
    ui.gazePoint = p;
    s.gaze = p;
    g.beginCachedLayer();
    view.drawBackground(g, s);
    view.drawKeyboard(g, s);
    catalogButton.drawStill(g, ui);  // as the program keeps the main screen's buttons
    g.endCachedLayer();
    catalogButton.drawLive(g, ui);
    view.drawOverlays(g, s);
    drawTextBox(g, FontSize::Small, warning, 0.85f * window.width(), 0.88f * window.height());
  }, shot);
}

// A catalog page: the songs of one folder with their stars, and Play Free.
Result page(Window& window, GlGraphics& g, const std::string& res, int frames, const std::string& shot) {
  ManualClock clock;
  UiContext ui;
  ui.clock = &clock;
  ui.windowWidth = window.width();
  ui.windowHeight = window.height();
  const uint32_t dwell = 1000000, alive = 500000;
  CatalogLook look;
  look.songIcon = g.loadImage(res + "icons/song.png");
  look.folderIcon = g.loadImage(res + "icons/folder.png");
  look.playFreeIcon = g.loadImage(res + "icons/playFree.png");
  look.dwellTime = &dwell;
  look.aliveTime = &alive;
  SongCatalog catalog(res + "catalog");
  CatalogPage pageView(catalog, look);
  pageView.build(res + "catalog/2-Folk Songs", ui);
  return measure(window, g, frames, [&](int i) {
    // The gaze rests on one button, so its progress disc grows frame by frame.
    const DwellButton& b = pageView.entryButtons().empty() ? pageView.playFreeButton()
                                                           : pageView.entryButtons().front();
    ui.gazePoint = b.pixelCentre(window.width(), window.height());
    clock.advanceMillis(i % 30 == 0 ? 600 : 33);
    pageView.update(ui);
    g.clear(Color(0, 0, 0));
    pageView.draw(g, ui);
  }, shot);
}

int run(int argc, char** argv) {
  int frames = 180;
  std::string shot, only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--shot" && i + 1 < argc) {
      shot = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      frames = std::max(1, std::atoi(argv[i]));
    }
  }
  Window window;
  WindowOptions options;
  options.maximised = false;
  std::string error;
  if (!window.open(options, &error)) {
    std::fprintf(stderr, "frame: %s; run under xvfb-run -a -s \"-screen 0 1366x768x24\"\n", error.c_str());
    return 1;
  }
  const std::string res = SORVANE_RESOURCE_DIR "/";
  GlGraphics g;
  if (!g.loadFonts(res + "times.ttf", window.height(), &error)) std::fprintf(stderr, "frame: %s\n", error.c_str());
  g.setCircleResolution(60);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::printf("window %dx%d, %s, %d frames per scene\n", window.width(), window.height(),
              renderer ? renderer : "?", frames);
  if (only.empty() || only == "free") {
    const Result f = freePlay(window, g, res, frames, shot.empty() ? "" : shot + "-free.png");
    std::printf("free play: %.2f ms CPU per frame (%.2f ms wall), kept layer shown in %d frames\n",
                f.cpuMsPerFrame, f.wallMsPerFrame, f.keptFrames);
  }
  if (only.empty() || only == "page") {
    const Result p = page(window, g, res, frames, shot.empty() ? "" : shot + "-page.png");
    std::printf("page:      %.2f ms CPU per frame (%.2f ms wall), kept layer shown in %d frames\n",
                p.cpuMsPerFrame, p.wallMsPerFrame, p.keptFrames);
  }
  return 0;
}

}  // namespace
}  // namespace sorvane

int main(int argc, char** argv) { return sorvane::run(argc, argv); }
