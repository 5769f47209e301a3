/*
 * Paints each instrument's icon onto an IconCanvas as filled shapes in unit coordinates and looks
 * the icons up by name. Order within each function matters: shapes drawn in erase mode clear what
 * was painted before them, and shapes painted afterwards cover the cut-outs again. Drawing only
 * adds to the canvas; nothing here clears it.
 */
#include "instrument_glyphs.h"

#include <cmath>
#include <functional>
#include <map>

namespace sorvane::tools {

namespace {

// Seven white keys span x 0.1..0.9, 0.8/7 ≈ 0.114 each; i = 1..6 erases the dividers between them,
// e.g. i = 1 at x ≈ 0.214.
void piano(IconCanvas& c) {
  c.rect(0.1f, 0.25f, 0.9f, 0.8f);
  c.eraseMode(true);
  for (int i = 1; i < 7; ++i) {
    float x = 0.1f + i * 0.8f / 7;
    c.rect(x - 0.008f, 0.27f, x + 0.008f, 0.78f);
  }
  // Index 3 is skipped, leaving no black key between the third and fourth white keys.
  for (int i : {1, 2, 4, 5, 6}) {  // black keys as cut-outs
    float x = 0.1f + i * 0.8f / 7;
    c.rect(x - 0.035f, 0.25f, x + 0.035f, 0.56f);
  }
  c.eraseMode(false);
}

void keys(IconCanvas& c) {
  piano(c);
  c.rect(0.1f, 0.15f, 0.9f, 0.2f);
}

// Holes lie on the body line: point = start + t × (0.76, −0.56), so t = 0.35 gives (0.386, 0.584).
void flute(IconCanvas& c) {
  c.line(0.12f, 0.78f, 0.88f, 0.22f, 0.09f);
  c.eraseMode(true);
  for (int i = 0; i < 6; ++i) {
    float t = 0.35f + i * 0.08f;
    c.disc(0.12f + t * 0.76f, 0.78f - t * 0.56f, 0.022f);
  }
  c.eraseMode(false);
}

// All offsets scale with s about (cx, cy); the f-holes are erased last and eraseMode is left off
// for the caller.
void violinBody(IconCanvas& c, float cx, float cy, float s) {
  c.ellipse(cx, cy + 0.14f * s, 0.2f * s, 0.17f * s);
  c.ellipse(cx, cy - 0.1f * s, 0.15f * s, 0.13f * s);
  c.rect(cx - 0.11f * s, cy - 0.04f * s, cx + 0.11f * s, cy + 0.06f * s);
  c.line(cx, cy - 0.2f * s, cx, cy - 0.48f * s, 0.05f * s);
  c.ellipse(cx, cy - 0.5f * s, 0.04f * s, 0.05f * s);
  c.eraseMode(true);
  c.line(cx - 0.08f * s, cy - 0.02f * s, cx - 0.06f * s, cy + 0.12f * s, 0.018f * s);
  c.line(cx + 0.08f * s, cy - 0.02f * s, cx + 0.06f * s, cy + 0.12f * s, 0.018f * s);
  c.eraseMode(false);
}

void violin(IconCanvas& c) {
  violinBody(c, 0.5f, 0.55f, 1.0f);
  c.line(0.15f, 0.35f, 0.88f, 0.75f, 0.025f);  // bow
}

void cello(IconCanvas& c) {
  violinBody(c, 0.5f, 0.5f, 1.25f);
  c.line(0.5f, 0.75f, 0.5f, 0.95f, 0.03f);  // end pin
}

// Scaled by 0.8, each body is 0.32 wide, so their edges meet at x 0.5.
void strings(IconCanvas& c) {
  violinBody(c, 0.34f, 0.58f, 0.8f);
  violinBody(c, 0.66f, 0.5f, 0.8f);
}

void guitar(IconCanvas& c) {
  c.disc(0.42f, 0.66f, 0.2f);
  c.disc(0.55f, 0.47f, 0.15f);
  c.line(0.55f, 0.47f, 0.85f, 0.14f, 0.06f);
  c.rect(0.82f, 0.08f, 0.92f, 0.18f);
  c.eraseMode(true);
  c.disc(0.49f, 0.56f, 0.06f);
  c.eraseMode(false);
  c.line(0.3f, 0.76f, 0.36f, 0.82f, 0.05f);  // bridge
}

// Bars step 0.13 in x and shrink from height 0.5 to 0.25, centred on y 0.5: bar 5 spans y
// 0.375..0.625.
void marimba(IconCanvas& c) {
  for (int i = 0; i < 6; ++i) {
    float x = 0.13f + i * 0.13f;
    float h = 0.5f - i * 0.05f;
    c.rect(x, 0.5f - h / 2, x + 0.1f, 0.5f + h / 2);
  }
  c.line(0.2f, 0.88f, 0.45f, 0.7f, 0.03f);
  c.disc(0.45f, 0.7f, 0.045f);
  c.line(0.8f, 0.88f, 0.6f, 0.7f, 0.03f);
  c.disc(0.6f, 0.7f, 0.045f);
}

// Tube bottoms rise 0.04 per bar, from 0.85 to 0.65.
void vibraphone(IconCanvas& c) {
  for (int i = 0; i < 6; ++i) {
    float x = 0.13f + i * 0.13f;
    c.rect(x, 0.22f, x + 0.1f, 0.42f);
    c.rect(x + 0.035f, 0.46f, x + 0.065f, 0.85f - i * 0.04f);
  }
}

// Each mouth is erased right after its figure; neighbours are 0.25 apart and at most 0.12 wide, so
// no later figure repaints it.
void choir(IconCanvas& c) {
  for (int i = 0; i < 3; ++i) {
    float x = 0.25f + i * 0.25f;
    float y = i == 1 ? 0.34f : 0.42f;
    c.disc(x, y, 0.09f);
    c.ellipse(x, y + 0.32f, 0.12f, 0.18f);
    c.eraseMode(true);
    c.ellipse(x, y + 0.02f, 0.035f, 0.045f);  // singing mouth
    c.eraseMode(false);
  }
}

void organ(IconCanvas& c) {
  const float heights[] = {0.45f, 0.6f, 0.75f, 0.6f, 0.45f};
  for (int i = 0; i < 5; ++i) {
    float x = 0.16f + i * 0.14f;
    c.rect(x, 0.85f - heights[i], x + 0.1f, 0.85f);
    c.eraseMode(true);
    c.rect(x + 0.02f, 0.72f, x + 0.08f, 0.75f);
    c.eraseMode(false);
  }
  c.rect(0.1f, 0.85f, 0.9f, 0.9f);
}

void trumpet(IconCanvas& c) {
  c.line(0.12f, 0.5f, 0.7f, 0.5f, 0.05f);
  c.polygon({{0.65f, 0.5f}, {0.9f, 0.3f}, {0.9f, 0.7f}});
  c.rect(0.08f, 0.45f, 0.13f, 0.55f);
  for (float x : {0.35f, 0.43f, 0.51f}) c.rect(x - 0.02f, 0.3f, x + 0.02f, 0.5f);
  c.ring(0.42f, 0.6f, 0.1f, 0.04f);
}

// Tone holes use the body line's parametrisation: t = 0.3 gives (0.304, 0.30).
void clarinet(IconCanvas& c) {
  c.line(0.22f, 0.12f, 0.5f, 0.72f, 0.08f);
  c.polygon({{0.45f, 0.66f}, {0.62f, 0.92f}, {0.42f, 0.95f}, {0.52f, 0.7f}});
  c.polygon({{0.17f, 0.08f}, {0.25f, 0.05f}, {0.24f, 0.15f}});
  c.eraseMode(true);
  for (int i = 0; i < 5; ++i) {
    float t = 0.3f + i * 0.1f;
    c.disc(0.22f + t * 0.28f, 0.12f + t * 0.6f, 0.015f);
  }
  c.eraseMode(false);
}

// The inner top ellipse is erased to leave a rim; the sticks are painted afterwards, so their ends
// cover part of that erased head.
void drums(IconCanvas& c) {
  c.ellipse(0.5f, 0.5f, 0.32f, 0.1f);
  c.rect(0.18f, 0.5f, 0.82f, 0.8f);
  c.ellipse(0.5f, 0.8f, 0.32f, 0.1f);
  c.eraseMode(true);
  c.ellipse(0.5f, 0.5f, 0.28f, 0.07f);
  c.eraseMode(false);
  for (float x : {0.26f, 0.42f, 0.58f, 0.74f}) {
    c.eraseMode(true);
    c.line(x, 0.6f, x + 0.08f, 0.78f, 0.015f);
    c.eraseMode(false);
  }
  c.line(0.2f, 0.12f, 0.45f, 0.45f, 0.035f);
  c.disc(0.2f, 0.12f, 0.035f);
  c.line(0.8f, 0.12f, 0.55f, 0.45f, 0.035f);
  c.disc(0.8f, 0.12f, 0.035f);
}

void harp(IconCanvas& c) {
  c.line(0.25f, 0.12f, 0.25f, 0.88f, 0.07f);
  c.line(0.25f, 0.88f, 0.8f, 0.88f, 0.05f);
  c.line(0.22f, 0.12f, 0.82f, 0.52f, 0.07f);
  c.line(0.8f, 0.5f, 0.8f, 0.88f, 0.05f);
  // Each string's top follows the neck's slope of 0.4 over 0.57: i = 1 gives x 0.34 and top ≈
  // 0.183.
  for (int i = 1; i < 6; ++i) {
    float x = 0.25f + i * 0.09f;
    float top = 0.12f + (x - 0.25f) / 0.57f * 0.4f;
    c.line(x, top, x, 0.88f, 0.012f);
  }
}

void bass(IconCanvas& c) {
  c.ellipse(0.45f, 0.68f, 0.2f, 0.22f);
  c.ellipse(0.5f, 0.42f, 0.14f, 0.14f);
  c.line(0.5f, 0.42f, 0.78f, 0.08f, 0.05f);
  c.eraseMode(true);
  c.line(0.38f, 0.55f, 0.38f, 0.75f, 0.02f);
  c.line(0.54f, 0.55f, 0.54f, 0.75f, 0.02f);
  c.eraseMode(false);
}

// An instrument the user imported: two beamed notes and a plus.
void userInstrument(IconCanvas& c) {
  c.ellipse(0.38f, 0.76f, 0.11f, 0.08f);
  c.ellipse(0.74f, 0.68f, 0.11f, 0.08f);
  c.line(0.47f, 0.76f, 0.47f, 0.34f, 0.05f);
  c.line(0.83f, 0.68f, 0.83f, 0.26f, 0.05f);
  // The beam joins the tops of both stems, which sit near each notehead's right edge.
  c.polygon({{0.445f, 0.3f}, {0.855f, 0.22f}, {0.855f, 0.33f}, {0.445f, 0.41f}});
  c.line(0.08f, 0.24f, 0.32f, 0.24f, 0.06f);
  c.line(0.2f, 0.12f, 0.2f, 0.36f, 0.06f);
}

}  // namespace

// The table is a function-local static, built once on the first call; an unknown name returns
// false without touching the canvas.
bool drawInstrumentGlyph(const std::string& glyph, IconCanvas& c) {
  static const std::map<std::string, std::function<void(IconCanvas&)>> glyphs = {
      {"piano", piano},     {"keys", keys},       {"flute", flute},         {"violin", violin},
      {"cello", cello},     {"strings", strings}, {"guitar", guitar},       {"marimba", marimba},
      {"vibraphone", vibraphone}, {"choir", choir}, {"organ", organ},       {"trumpet", trumpet},
      {"clarinet", clarinet}, {"drums", drums},   {"harp", harp},           {"bass", bass},
      {"user", userInstrument},
  };
  auto it = glyphs.find(glyph);
  if (it == glyphs.end()) return false;
  it->second(c);
  return true;
}

}  // namespace sorvane::tools
