#pragma once
// The timing chart of a scored run: one mark per melody note along the song
// (x: position in quarters), placed above the centre line when it was played
// late and below when early (y: quarters), coloured by how close it was;
// missed notes as red crosses and wrong notes as violet triangles in two rows
// of their own under the plot. Drawn through Graphics, so the same picture
// appears on the result screen and in the PNG written to the user folder.
// Changes nothing; main thread (or whoever owns the Graphics).

#include <string>

#include "platform/graphics.h"
#include "songs/song_score.h"

namespace sorvane {

struct TimingChart {
  std::string title;     // the song
  std::string subtitle;  // when, mode, accuracy, score
  float songEnd = 0;     // quarters: the end of the last melody entry
  RunTimings timings;
};

// Colours of the marks: a hit within 1/8 quarter, within 1/4, further; a
// missed note; a wrong note.
constexpr Color kChartClose{80, 220, 100};
constexpr Color kChartNear{240, 210, 60};
constexpr Color kChartFar{250, 140, 40};
constexpr Color kChartMissed{235, 60, 60};
constexpr Color kChartWrong{200, 90, 240};

// The largest deviation the vertical axis shows, in quarters: at least the
// scoring window, more in steps of a quarter when a match lies further out.
float chartRange(const RunTimings& t);

// Draws the chart filling the rectangle (x, y, w, h).
void drawTimingChart(Graphics& g, const TimingChart& c, float x, float y, float w, float h);

}  // namespace sorvane
