#pragma once
// The score history of one song: a small CSV file in the user folder's
// "scores" folder, one line per scored run.
//
//   dateTime,mode,accuracy,totalScore
//   2026-12-13T20:41:52+01:00,rhythm,100.00,100.00
//
// dateTime is ISO 8601 local time with its offset (or "Z"); mode is "rhythm",
// "practice" or "memory" (the names of `sorvane play --mode`); accuracy and
// totalScore are percentages from 0 to 100. The first line is the header.
// Reading never fails on content: empty lines are skipped silently, any other
// line that does not parse is skipped with a message "file:line: ...".
// Appending rewrites the file through a temporary file and a rename, so a
// crash leaves the old file or the new one, never a torn one, and the lines
// already there (good or bad) are always kept.
//
// Plain functions; any thread, but one writer at a time (the program is a
// single instance and writes from the main thread).

#include <string>
#include <vector>

#include "settings/config_messages.h"

namespace sorvane {

constexpr const char* kScoreHistoryHeader = "dateTime,mode,accuracy,totalScore";

struct ScoreHistoryEntry {
  std::string dateTime;  // as written
  std::string mode;
  float accuracy = 0;
  float totalScore = 0;
  int line = 0;  // where it was read
};

// Parses a history text. `file` names it in the messages.
std::vector<ScoreHistoryEntry> parseScoreHistory(const std::string& text, const std::string& file,
                                                 ConfigMessages* messages);
// Reads a history file; a missing file is an empty history without messages.
std::vector<ScoreHistoryEntry> loadScoreHistory(const std::string& path, ConfigMessages* messages);

// One history line (without the newline).
std::string scoreHistoryLine(const ScoreHistoryEntry& e);

// Appends one line, writing the header first when the file is new. False with
// `error` when the file cannot be read as a regular file or cannot be
// written; the file is then left as it was.
bool appendScoreHistory(const std::string& path, const ScoreHistoryEntry& e, std::string* error);

// The best total score of a history, -1 when it holds no run.
float bestTotalScore(const std::vector<ScoreHistoryEntry>& history);

// The stars the catalog shows for a best total score (-1: never played):
//   never played: 0; below 40: 1; 40 to below 60: 2; 60 to below 75: 3;
//   75 to below 90: 4; 90 and above: 5.
int starsForScore(float best);

// ISO 8601 local time with offset for a moment (seconds since the epoch),
// and the compact form used in file names ("20261213-204152").
std::string isoLocalTime(long long epochSeconds);
std::string compactLocalTime(long long epochSeconds);

}  // namespace sorvane
