/*
 * Stores what a scored run leaves behind: record creates the scores folder, renders the timing
 * chart into an off-screen PixelCanvas, saves it as a PNG, and appends the entry to the song's
 * history CSV. stars reads that same history back for the catalog. songKey is the shared naming
 * rule, so charts, history and stars of one exercise file all meet under one key. reported_ keeps
 * the history-load messages to one logging per path for this object.
 */
#include "app/score_archive.h"

#include <filesystem>

#include "platform/file_write.h"
#include "platform/folders.h"
#include "platform/pixel_canvas.h"
#include "platform/safe_name.h"

namespace sorvane {

namespace {

constexpr int kChartWidth = 1280, kChartHeight = 640;
// Fonts as on a window this high: readable on a picture viewed whole.
constexpr int kChartFontHeight = 900;

}  // namespace

ScoreArchive::ScoreArchive(std::string userFolder, std::string fontPath, Log& log)
    : userFolder_(std::move(userFolder)), fontPath_(std::move(fontPath)), log_(log) {}

// Each part is passed through safeInstrumentName. A path with no parent folder name, such as
// "tune.mid", gets the stem alone, and a stem that comes out empty becomes "song".
std::string ScoreArchive::songKey(const std::string& songPath) {
  const std::filesystem::path p(songPath);
  const std::string stem = safeInstrumentName(p.stem().string());
  const std::string parent = safeInstrumentName(p.parent_path().filename().string());
  const std::string song = stem.empty() ? "song" : stem;
  return parent.empty() ? song : parent + "-" + song;
}

std::string ScoreArchive::historyPath(const std::string& songPath) const {
  return folder() + songKey(songPath) + "-history.csv";
}

ScoreArchive::Written ScoreArchive::record(const std::string& songPath, const TimingChart& chart,
                                           const ScoreHistoryEntry& entry, long long epochSeconds) {
  Written w;
  // Without the folder neither file is attempted, and both paths in the result stay empty.
  if (!ensureFolder(folder())) {
    log_.line("Cannot create the scores folder " + folder() + "; the run's chart and history are not kept");
    return w;
  }
  const std::string key = songKey(songPath);
  // The chart and the history are independent: a chart that fails to write still lets the history
  // line be added, and the reverse.
  w.chart = writeChart(key, chart, epochSeconds);
  std::string error;
  const std::string history = historyPath(songPath);
  if (appendScoreHistory(history, entry, &error)) w.history = history;
  else log_.line("Cannot add to the score history " + error);
  return w;
}

std::string ScoreArchive::writeChart(const std::string& key, const TimingChart& chart, long long epochSeconds) {
  PixelCanvas canvas(kChartWidth, kChartHeight);
  std::string error;
  // Missing fonts are only logged; the chart is still drawn, without its text.
  if (!canvas.loadFonts(fontPath_, kChartFontHeight, &error)) log_.line("Timing chart without text: " + error);
  canvas.clear(Color(0, 0, 0));
  drawTimingChart(canvas, chart, 0, 0, kChartWidth, kChartHeight);
  std::string png;
  if (!canvas.picture().encodePng(&png)) {
    log_.line("Cannot encode the timing chart of " + key);
    return {};
  }
  const std::string base = folder() + key + "-" + compactLocalTime(epochSeconds);
  std::string path = base + "-timing.png";
  std::error_code ec;
  // If "...-timing.png" exists, the names "-2-timing.png", "-3-timing.png" and so on are tried. An
  // error from exists() counts as free and ends the search.
  for (int n = 2; std::filesystem::exists(path, ec); ++n) path = base + "-" + std::to_string(n) + "-timing.png";
  if (writeFileAtomically(path, png, &error) != FileWriteStatus::Ok) {
    log_.line("Cannot write the timing chart " + error);
    return {};
  }
  return path;
}

int ScoreArchive::stars(const std::string& songPath) {
  const std::string path = historyPath(songPath);
  ConfigMessages messages;
  const float best = bestTotalScore(loadScoreHistory(path, &messages));
  // insert().second is true only on the first call for a path, so the same bad lines are not
  // logged again on each catalog refresh.
  if (!messages.lines.empty() && reported_.insert(path).second)
    for (const std::string& l : messages.lines) log_.line(l);
  return starsForScore(best);
}

}  // namespace sorvane
