#pragma once
// What a scored run leaves in the user folder, under "scores/":
//   "<song>-<YYYYMMDD-HHMMSS>-timing.png"  the run's timing chart (1280 x 640),
//   "<song>-history.csv"                  the song's score history (score_history.h),
// where <song> is "<folder>-<file stem>" of the exercise file (its folder's
// name keeps two songs of the same name in different folders apart), made
// safe as a file name. A chart that would overwrite an earlier one gets
// "-2", "-3", ... before "-timing.png". Both files are written whole through
// a temporary file and a rename.
//
// The catalog's stars come from the same history files; bad history lines are
// logged once per file and program run, naming the file and the line.
//
// Threads: [main] only.

#include <set>
#include <string>

#include "instrument/timing_chart_view.h"
#include "platform/log.h"
#include "songs/score_history.h"

namespace sorvane {

class ScoreArchive {
 public:
  ScoreArchive(std::string userFolder, std::string fontPath, Log& log);

  struct Written {
    std::string chart;    // empty when it could not be written
    std::string history;
  };
  // Writes the chart and appends `entry` to the song's history; failures are logged.
  Written record(const std::string& songPath, const TimingChart& chart, const ScoreHistoryEntry& entry,
                 long long epochSeconds);

  // The catalog's stars for a song (starsForScore of its best total score).
  int stars(const std::string& songPath);

  std::string folder() const { return userFolder_ + "scores/"; }
  std::string historyPath(const std::string& songPath) const;
  // "<folder>-<stem>" of an exercise path, safe as a file name.
  static std::string songKey(const std::string& songPath);

 private:
  std::string writeChart(const std::string& key, const TimingChart& chart, long long epochSeconds);

  std::string userFolder_;
  std::string fontPath_;
  Log& log_;
  std::set<std::string> reported_;  // history files whose bad lines were logged
};

}  // namespace sorvane
