// `sorvane inspect` for a song's score history ("...-history.csv" in the
// user folder's "scores"): every run read, the best total score with its
// stars, and the lines that were skipped.

#include <cstdio>

#include "cli/inspect.h"
#include "platform/json_writer.h"
#include "songs/score_history.h"

namespace sorvane {

// Matches on the lowered file name, so "Song-History.CSV" is accepted, and a name that is exactly
// "-history.csv" matches too. The size check comes first so that the offset passed to compare
// cannot underflow.
bool isScoreHistoryFile(const std::string& path) {
  const std::string name = lowerFileName(path);
  const std::string suffix = "-history.csv";
  return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Parses every line of the file and collects the parser's messages in m. A negative best is
// treated as "no score": JSON writes null, and the text form leaves the best out. The status is 0
// only when the parser counted no problems, so messages that are not problems still give 0.
int inspectScoreHistoryFile(const InspectOptions& opt, std::ostream& out, std::ostream& err) {
  std::string text;
  FileReadResult why;
  if (!readTextFile(opt.path, &text, &why)) {
    err << "sorvane inspect: " << why.error << "\n";
    return 1;
  }
  ConfigMessages m;
  const std::vector<ScoreHistoryEntry> runs = parseScoreHistory(text, opt.path, &m);
  const float best = bestTotalScore(runs);
  if (opt.json) {
    JsonWriter w(out);
    w.beginObject();
    w.field("file", opt.path);
    w.field("kind", "scoreHistory");
    w.key("runs");
    w.beginArray();
    for (const ScoreHistoryEntry& e : runs) {
      w.beginObject();
      w.field("line", e.line);
      w.field("dateTime", e.dateTime);
      w.field("mode", e.mode);
      w.field("accuracy", static_cast<double>(e.accuracy));
      w.field("totalScore", static_cast<double>(e.totalScore));
      w.endObject();
    }
    w.endArray();
    w.key("bestTotalScore");
    // The stars are written even when best is negative; they are whatever starsForScore returns
    // for that value.
    if (best < 0) w.null();
    else w.value(static_cast<double>(best));
    w.field("stars", starsForScore(best));
    w.key("messages");
    w.beginArray();
    for (const std::string& l : m.lines) w.value(l);
    w.endArray();
    w.endObject();
  } else {
    out << opt.path << ": " << runs.size() << (runs.size() == 1 ? " run" : " runs");
    if (best >= 0) {
      char b[32];
      // Two decimals, so a best of 87.456 prints as "87.46".
      std::snprintf(b, sizeof b, "%.2f", static_cast<double>(best));
      out << ", best total score " << b << " (" << starsForScore(best) << " stars)";
    }
    out << "\n";
    for (const ScoreHistoryEntry& e : runs) out << "  " << scoreHistoryLine(e) << "\n";
    m.print(out);
  }
  return m.problems == 0 ? 0 : 1;
}

}  // namespace sorvane
