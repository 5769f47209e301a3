#pragma once
// The instrument icons: one simple white glyph per instrument.

#include <string>

#include "icon_canvas.h"

namespace sorvane::tools {

// Draws the glyph named `glyph` ("piano", "flute", ...); false when unknown.
bool drawInstrumentGlyph(const std::string& glyph, IconCanvas& c);

}  // namespace sorvane::tools
