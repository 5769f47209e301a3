// Draws the default icons: white glyphs on transparency (the program tints
// them), plus the coloured start picture. Usage:
//   sorvane_icon_generator OUTPUT_DIR DIGIT_FONT NAME_FONT
// or, for the desktop menu's icon in the sizes of the hicolor theme
// (OUTPUT_DIR/NxN/apps/sorvane.png):
//   sorvane_icon_generator --app-icon OUTPUT_DIR

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "canvas.h"

using namespace icons;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kW = 0.1f;  // stroke width of the line icons

// main sets these from the command line before any painter runs. The FW and BK painters read
// g_digitFont when they are called, and the start picture reads g_nameFont.
std::string g_digitFont, g_nameFont;

// Subtracting r grows the shape by r on all sides, which rounds its convex corners.
Shape rounded(Shape s, float r) {
  return [=](Vec p) { return s(p) - r; };
}

// A rounded box tilted by -0.4 rad whose corner radius equals its half-height, so its short ends
// are full semicircles. scale enlarges it about c.
Shape noteHead(Vec c, float scale = 1) {
  return box(c, {0.1f * scale, 0.072f * scale}, 0.072f * scale, -0.4f);
}

Shape speaker() {
  return rounded(polygon({{0.16f, 0.4f}, {0.3f, 0.4f}, {0.48f, 0.24f}, {0.48f, 0.76f}, {0.3f, 0.6f}, {0.16f, 0.6f}}), 0.02f);
}

// The arc starts 0.7 rad clockwise of straight up and ends 0.7 rad before returning there. This
// leaves a 1.4 rad gap at the top, which the stem fills from 0.16 down to 0.5.
Shape powerSymbol() {
  return unite({arc({0.5f, 0.54f}, 0.28f, -kPi / 2 + 0.7f, 3 * kPi / 2 - 0.7f, kW),
                capsule({0.5f, 0.16f}, {0.5f, 0.5f}, kW)});
}

// Samples the shape at 1 - x, reflecting it about the vertical centre line of a square canvas.
Shape mirrorX(Shape s) {
  return [=](Vec p) { return s({1 - p.x, p.y}); };
}
Shape mirrorY(Shape s) {
  return [=](Vec p) { return s({p.x, 1 - p.y}); };
}

// Draws the top-left piece and its three reflections, one in each corner.
Shape fourCorners(Shape topLeft) {
  return unite({topLeft, mirrorX(topLeft), mirrorY(topLeft), mirrorX(mirrorY(topLeft))});
}

Shape chevrons() {  // pointing up
  return unite({polyline({{0.24f, 0.5f}, {0.5f, 0.24f}, {0.76f, 0.5f}}, kW),
                polyline({{0.24f, 0.76f}, {0.5f, 0.5f}, {0.76f, 0.76f}}, kW)});
}

// Both triangles sit in the upper half, so the digits the FW and BK painters draw below them fit.
Shape fastForward() {
  return unite({rounded(polygon({{0.18f, 0.14f}, {0.48f, 0.34f}, {0.18f, 0.54f}}), 0.02f),
                rounded(polygon({{0.5f, 0.14f}, {0.8f, 0.34f}, {0.5f, 0.54f}}), 0.02f)});
}

// Builds ring sectors for the given number of keys, the first starting straight up and the rest
// following clockwise, then cuts gaps of width gap between them. only >= 0 keeps just that sector,
// but all spokes are still cut.
Shape keyRing(Vec c, float inner, float outer, int keys, float gap, int only = -1) {
  std::vector<Shape> sectors;
  float mid = (inner + outer) / 2, width = outer - inner;
  for (int k = 0; k < keys; ++k) {
    if (only >= 0 && k != only) continue;
    // Example: with 8 keys, sector 0 spans from -π/2 to -π/4, the upper right eighth.
    float a0 = -kPi / 2 + 2 * kPi * k / keys, a1 = a0 + 2 * kPi / keys;
    float far = outer * 2;
    // The wedge reaches twice the outer radius, and its middle vertex is pushed 1.5 times further,
    // so it covers the whole arc of the sector. Intersecting it with the ring crops it to the
    // sector.
    Shape wedge = polygon({c, {c.x + far * std::cos(a0), c.y + far * std::sin(a0)},
                           {c.x + far * std::cos((a0 + a1) / 2) * 1.5f, c.y + far * std::sin((a0 + a1) / 2) * 1.5f},
                           {c.x + far * std::cos(a1), c.y + far * std::sin(a1)}});
    sectors.push_back(intersect(ring(c, mid, width), wedge));
  }
  Shape all = unite(sectors);
  std::vector<Shape> spokes;
  for (int k = 0; k < keys; ++k) {
    float a = -kPi / 2 + 2 * kPi * k / keys;
    // Each spoke runs from the centre to 1.2 times the outer radius along a sector boundary, so
    // subtracting it splits neighbours through their whole depth.
    spokes.push_back(capsule(c, {c.x + outer * 1.2f * std::cos(a), c.y + outer * 1.2f * std::sin(a)}, gap));
  }
  return subtract(all, unite(spokes));
}

using Painter = std::function<void(Canvas&)>;

// Maps each icon's name, which becomes its file name, to a painter. simple wraps a shape into a
// fill with the default opaque white.
std::map<std::string, Painter> iconTable() {
  std::map<std::string, Painter> t;
  auto simple = [&](const std::string& name, Shape s) { t[name] = [s](Canvas& c) { c.fill(s); }; };

  simple("play", rounded(polygon({{0.34f, 0.24f}, {0.76f, 0.5f}, {0.34f, 0.76f}}), 0.03f));
  simple("stop", box({0.5f, 0.5f}, {0.26f, 0.26f}, 0.04f));
  simple("pause", unite({box({0.36f, 0.5f}, {0.085f, 0.27f}, 0.03f), box({0.64f, 0.5f}, {0.085f, 0.27f}, 0.03f)}));
  simple("back", unite({capsule({0.26f, 0.5f}, {0.78f, 0.5f}, kW),
                        polyline({{0.47f, 0.27f}, {0.23f, 0.5f}, {0.47f, 0.73f}}, kW)}));
  simple("correct", polyline({{0.2f, 0.52f}, {0.41f, 0.73f}, {0.81f, 0.29f}}, 0.12f));
  simple("error", unite({capsule({0.26f, 0.26f}, {0.74f, 0.74f}, 0.12f), capsule({0.74f, 0.26f}, {0.26f, 0.74f}, 0.12f)}));
  simple("plus", unite({capsule({0.22f, 0.5f}, {0.78f, 0.5f}, 0.12f), capsule({0.5f, 0.22f}, {0.5f, 0.78f}, 0.12f)}));
  simple("minus", capsule({0.22f, 0.5f}, {0.78f, 0.5f}, 0.12f));
  simple("FullscreenOn", fourCorners(polyline({{0.17f, 0.4f}, {0.17f, 0.17f}, {0.4f, 0.17f}}, kW)));
  simple("FullscreenOff", fourCorners(polyline({{0.17f, 0.4f}, {0.4f, 0.4f}, {0.4f, 0.17f}}, kW)));
  simple("quit", powerSymbol());
  // Fills a disc and then erases the symbol, leaving the symbol transparent inside the white disc.
  t["quit2"] = [](Canvas& c) {  // the pending confirmation: the same symbol, inverted
    c.fill(circle({0.5f, 0.5f}, 0.47f));
    c.erase(powerSymbol());
  };
  simple("folder", unite({box({0.5f, 0.57f}, {0.38f, 0.25f}, 0.04f),
                          rounded(polygon({{0.14f, 0.24f}, {0.38f, 0.24f}, {0.46f, 0.34f}, {0.14f, 0.34f}}), 0.025f)}));
  simple("song", unite({noteHead({0.3f, 0.74f}), noteHead({0.7f, 0.66f}),
                        capsule({0.385f, 0.72f}, {0.385f, 0.3f}, 0.06f), capsule({0.785f, 0.64f}, {0.785f, 0.22f}, 0.06f),
                        polygon({{0.355f, 0.24f}, {0.815f, 0.14f}, {0.815f, 0.27f}, {0.355f, 0.37f}})}));
  simple("playFree", unite({keyRing({0.5f, 0.5f}, 0.2f, 0.45f, 8, 0.045f), circle({0.5f, 0.5f}, 0.1f)}));
  simple("catalog", unite({circle({0.24f, 0.3f}, 0.06f), circle({0.24f, 0.5f}, 0.06f), circle({0.24f, 0.7f}, 0.06f),
                           capsule({0.4f, 0.3f}, {0.8f, 0.3f}, kW), capsule({0.4f, 0.5f}, {0.8f, 0.5f}, kW),
                           capsule({0.4f, 0.7f}, {0.8f, 0.7f}, kW)}));
  simple("parameters", unite({capsule({0.18f, 0.28f}, {0.82f, 0.28f}, 0.05f), capsule({0.18f, 0.5f}, {0.82f, 0.5f}, 0.05f),
                              capsule({0.18f, 0.72f}, {0.82f, 0.72f}, 0.05f), circle({0.35f, 0.28f}, 0.085f),
                              circle({0.66f, 0.5f}, 0.085f), circle({0.45f, 0.72f}, 0.085f)}));
  simple("chord", unite({noteHead({0.44f, 0.8f}, 1.15f), noteHead({0.44f, 0.6f}, 1.15f),
                         noteHead({0.44f, 0.4f}, 1.15f), capsule({0.548f, 0.78f}, {0.548f, 0.1f}, 0.06f)}));
  t["advanced"] = [](Canvas& c) {
    std::vector<Shape> parts = {circle({0.5f, 0.5f}, 0.28f)};
    // Eight teeth at 45° steps, each rotated by its own angle so it points outward. The centre
    // hole is subtracted after the union.
    for (int i = 0; i < 8; ++i) {
      float a = 2 * kPi * i / 8;
      parts.push_back(box({0.5f + 0.33f * std::cos(a), 0.5f + 0.33f * std::sin(a)}, {0.09f, 0.07f}, 0.02f, a));
    }
    c.fill(subtract(unite(parts), circle({0.5f, 0.5f}, 0.12f)));
  };
  simple("octaveUp", chevrons());
  simple("octaveDown", mirrorY(chevrons()));
  simple("volume", unite({speaker(), arc({0.48f, 0.5f}, 0.15f, -0.85f, 0.85f, 0.07f),
                          arc({0.48f, 0.5f}, 0.29f, -0.85f, 0.85f, 0.07f)}));
  simple("mute", unite({speaker(), capsule({0.62f, 0.39f}, {0.84f, 0.61f}, 0.08f),
                        capsule({0.84f, 0.39f}, {0.62f, 0.61f}, 0.08f)}));
  t["communicate"] = [](Canvas& c) {
    c.fill(unite({box({0.5f, 0.44f}, {0.37f, 0.25f}, 0.1f),
                  rounded(polygon({{0.28f, 0.6f}, {0.46f, 0.6f}, {0.24f, 0.86f}}), 0.015f)}));
    // Erasing after the fill punches three transparent dots into the bubble.
    c.erase(unite({circle({0.34f, 0.44f}, 0.05f), circle({0.5f, 0.44f}, 0.05f), circle({0.66f, 0.44f}, 0.05f)}));
  };
  simple("undo", unite({arc({0.54f, 0.56f}, 0.25f, -kPi, 0.75f, kW),
                        rounded(polygon({{0.17f, 0.46f}, {0.41f, 0.46f}, {0.29f, 0.66f}}), 0.015f)}));
  // The characters after the first two letters become the label, "5" or "20", and the first letter
  // picks the direction.
  for (const char* n : {"FW5", "FW20", "BK5", "BK20"}) {
    std::string name = n, digits = name.substr(2);
    bool forward = name[0] == 'F';
    t[name] = [forward, digits](Canvas& c) {
      c.fill(forward ? fastForward() : mirrorX(fastForward()));
      // A label of em height 0.44, centred horizontally with its baseline at 0.93, near the bottom
      // edge.
      c.text(digits, g_digitFont, 0.44f, 0.5f, 0.93f);
    };
  }
  return t;
}

void paintLogo(Canvas& c) {
  // An eye whose pupil is a note: playing with the eyes.
  const float b = 0.27f, a = 0.46f, R = (a * a + b * b) / (2 * b), k = R - b;
  // R and k come from a circle through the eye's corners at (±a, 0) and its top or bottom at
  // distance b from the centre: R = (a² + b²) / (2b). Example: a = 0.46 and b = 0.27 give R ≈
  // 0.527 and k ≈ 0.257, and the two offset circles overlap in a lens 0.92 wide and 0.54 high.
  Shape eye = intersect(circle({0.5f, 0.5f + k}, R), circle({0.5f, 0.5f - k}, R));
  // Only the lens outline is drawn, with the pupil as a solid disc inside it. The note is then
  // erased out of the pupil.
  c.fill(outlineOf(eye, 0.055f));
  c.fill(circle({0.5f, 0.5f}, 0.2f));
  c.erase(unite({noteHead({0.46f, 0.58f}, 0.8f), capsule({0.53f, 0.57f}, {0.53f, 0.36f}, 0.04f),
                 polyline({{0.53f, 0.37f}, {0.6f, 0.43f}, {0.6f, 0.49f}}, 0.04f)}));
}

// One colour for each of the eight keys, in the order they are painted.
const Rgba kKeyColours[] = {{0.95f, 0.26f, 0.21f, 1}, {1.0f, 0.6f, 0.0f, 1}, {1.0f, 0.92f, 0.23f, 1},
                            {0.3f, 0.69f, 0.31f, 1},  {0.0f, 0.74f, 0.83f, 1}, {0.13f, 0.59f, 0.95f, 1},
                            {0.4f, 0.23f, 0.72f, 1},  {0.91f, 0.12f, 0.39f, 1}};

void paintStartPicture(Canvas& c) {
  // The instrument's ring of coloured keys around an empty centre (the logo
  // is drawn there), and the name below it.
  const Rgba* colours = kKeyColours;
  // The canvas is 0.9 x 1.0 high in units of its width; the ring's centre is
  // the picture's centre, so the logo drawn at the window centre sits inside it.
  const Vec centre{0.5f, 0.5f / 0.9f};
  // Each sector is filled separately with its own colour, since only selects a single key.
  for (int k = 0; k < 8; ++k) c.fill(keyRing(centre, 0.2f, 0.4f, 8, 0.018f, k), colours[k]);
  // A thin white ring at 80% opacity, just outside the keys' outer radius of 0.4.
  c.fill(ring(centre, 0.41f, 0.006f), {1, 1, 1, 0.8f});
  // With 900 px per unit on the 1000 px high canvas, a baseline at 1.09 lies at about 981 px,
  // below the ring.
  c.text("Sorvane", g_nameFont, 0.11f, 0.5f, 1.09f);
}

void paintAppIcon(Canvas& c) {
  // The ring of keys on a dark disc, so it reads on light and dark menus,
  // with the eye of the logo inside. Small sizes keep only the ring and a pupil.
  c.fill(circle({0.5f, 0.5f}, 0.48f), {0.1f, 0.12f, 0.2f, 1});
  for (int k = 0; k < 8; ++k) c.fill(keyRing({0.5f, 0.5f}, 0.25f, 0.44f, 8, 0.02f, k), kKeyColours[k]);
  // The same lens formula at a smaller size: a = 0.17 and b = 0.1 give R = 0.1945 and k = 0.0945,
  // so the eye fits inside the ring's inner radius of 0.25.
  const float b = 0.1f, a = 0.17f, R = (a * a + b * b) / (2 * b), k = R - b;
  Shape eye = intersect(circle({0.5f, 0.5f + k}, R), circle({0.5f, 0.5f - k}, R));
  c.fill(outlineOf(eye, 0.025f));
  c.fill(circle({0.5f, 0.5f}, 0.07f));
}

// Writes DIR/NAME.png and reports a failure on stderr without stopping the run.
bool save(Canvas& c, const std::string& dir, const std::string& name) {
  std::string path = dir + "/" + name + ".png";
  if (c.savePng(path)) return true;
  std::fprintf(stderr, "icon generator: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The fonts are not needed here, because the app icon draws no text.
  if (argc == 3 && std::string(argv[1]) == "--app-icon") {
    bool ok = true;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
      const std::string dir = std::string(argv[2]) + "/" + std::to_string(size) + "x" +
                              std::to_string(size) + "/apps";
      // Creates the size folder and its parents before saving into it.
      std::filesystem::create_directories(dir);
      Canvas c(size, size);
      paintAppIcon(c);
      // save runs before && ok, so a failed size does not skip the later ones, while ok still
      // remembers any failure.
      ok = save(c, dir, "sorvane") && ok;
    }
    return ok ? 0 : 1;
  }
  // Exit code 2 means bad usage; 1 means at least one file failed to save.
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR DIGIT_FONT NAME_FONT\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  g_digitFont = argv[2];
  g_nameFont = argv[3];
  bool ok = true;
  // std::map iterates in name order, and each icon gets a fresh 256 px canvas.
  for (const auto& [name, paint] : iconTable()) {
    Canvas c(256, 256);
    paint(c);
    ok = save(c, dir, name) && ok;
  }
  Canvas logo(512, 512);
  paintLogo(logo);
  ok = save(logo, dir, "logo") && ok;
  // Taller than wide, so unit_ is 900 px and the picture extends about 1.11 units downward.
  Canvas start(900, 1000);
  paintStartPicture(start);
  ok = save(start, dir, "sorvane") && ok;
  return ok ? 0 : 1;
}
