/*
 * Reads, writes and scores the per-song history CSV. Parsing splits the text at newlines, drops a
 * trailing CR, a first-line BOM and the header, and checks each line with parseLine. Appending
 * reads the whole file, adds a header or a missing final newline, and writes it all back
 * atomically. starsForScore turns the best total score into stars, and the time helpers format
 * local time through localtime_r and strftime.
 */
#include "songs/score_history.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/file_read.h"
#include "platform/file_write.h"

namespace sorvane {

namespace {

// False when the span runs past the end of s, so callers can test spans near the end of a short
// string without a separate length check.
bool isDigits(const std::string& s, size_t from, size_t count) {
  if (from + count > s.size()) return false;
  for (size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// YYYY-MM-DDTHH:MM:SS followed by "Z" or "+HH:MM" / "-HH:MM".
bool validDateTime(const std::string& s) {
  // 19 characters of date and time, then 'Z' (20 in all) or a six-character offset such as +01:00
  // (25).
  if (s.size() != 20 && s.size() != 25) return false;
  if (!isDigits(s, 0, 4) || s[4] != '-' || !isDigits(s, 5, 2) || s[7] != '-' || !isDigits(s, 8, 2) ||
      s[10] != 'T' || !isDigits(s, 11, 2) || s[13] != ':' || !isDigits(s, 14, 2) || s[16] != ':' ||
      !isDigits(s, 17, 2))
    return false;
  if (s.size() == 20) return s[19] == 'Z';
  return (s[19] == '+' || s[19] == '-') && isDigits(s, 20, 2) && s[22] == ':' && isDigits(s, 23, 2);
}

bool percent(const std::string& s, float* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  // The whole field must be consumed, so "50%" or " 50" fails; "nan" and "inf" parse but isfinite
  // rejects them.
  return ec == std::errc() && p == end && std::isfinite(*out) && *out >= 0 && *out <= 100;
}

std::vector<std::string> splitFields(const std::string& line) {
  // Starts with one empty field, so an empty line gives one field and "a,,b" gives three; there is
  // no quoting.
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == ',') fields.emplace_back();
    else fields.back() += c;
  }
  return fields;
}

// A bad field is quoted in the message, cut short so a binary file cannot flood the log.
std::string quoted(const std::string& s) {
  constexpr size_t kShown = 40;
  // A 50-character field is shown as its first 40 characters followed by "...".
  return "\"" + (s.size() > kShown ? s.substr(0, kShown) + "..." : s) + "\"";
}

// Fills `e` from one line, or returns what is wrong with it.
std::string parseLine(const std::string& line, ScoreHistoryEntry* e) {
  const std::vector<std::string> f = splitFields(line);
  if (f.size() != 4) return "expected 4 fields (" + std::string(kScoreHistoryHeader) + "), found " +
                            std::to_string(f.size());
  if (!validDateTime(f[0])) return "not an ISO 8601 date-time: " + quoted(f[0]);
  if (f[1] != "rhythm" && f[1] != "practice" && f[1] != "memory") return "unknown mode " + quoted(f[1]);
  if (!percent(f[2], &e->accuracy)) return "accuracy is not a number from 0 to 100: " + quoted(f[2]);
  if (!percent(f[3], &e->totalScore)) return "total score is not a number from 0 to 100: " + quoted(f[3]);
  // Text fields are stored only after every check passes; the caller drops the entry of a failed
  // line.
  e->dateTime = f[0];
  e->mode = f[1];
  return {};
}

std::string formatTime(long long epochSeconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(epochSeconds);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[64];
  // strftime returns 0 when the text does not fit the buffer, which gives an empty string.
  const size_t n = std::strftime(buf, sizeof buf, format, &local);
  return std::string(buf, n);
}

}  // namespace

std::vector<ScoreHistoryEntry> parseScoreHistory(const std::string& text, const std::string& file,
                                                 ConfigMessages* messages) {
  std::vector<ScoreHistoryEntry> out;
  size_t from = 0;
  // i counts lines from 0; a final newline ends the loop without adding an empty last line.
  for (size_t i = 0; from < text.size(); ++i) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    from = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The BOM is removed before the header check, so a header that starts with a BOM is still
    // skipped; a header later in the file is reported as a bad line.
    if (i == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (line.empty() || (i == 0 && line == kScoreHistoryHeader)) continue;
    ScoreHistoryEntry e;
    e.line = static_cast<int>(i + 1);
    const std::string problem = parseLine(line, &e);
    if (problem.empty()) out.push_back(std::move(e));
    else if (messages) messages->problem(file, e.line, problem + "; line skipped");
  }
  return out;
}

std::vector<ScoreHistoryEntry> loadScoreHistory(const std::string& path, ConfigMessages* messages) {
  std::string text;
  FileReadResult why;
  if (!readTextFile(path, &text, &why)) {
    // Only a missing file is silent; every other read failure is reported.
    if (why.status != FileReadStatus::Missing && messages) messages->unreadable(why);
    return {};
  }
  return parseScoreHistory(text, path, messages);
}

std::string scoreHistoryLine(const ScoreHistoryEntry& e) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%.2f,%.2f", static_cast<double>(e.accuracy),
                static_cast<double>(e.totalScore));
  return e.dateTime + "," + e.mode + "," + numbers;
}

bool appendScoreHistory(const std::string& path, const ScoreHistoryEntry& e, std::string* error) {
  std::string text;
  // Capped at kMaxTextFileBytes; the existing text is written back in full along with the new
  // line.
  const FileReadResult read = readRegularFile(path, kMaxTextFileBytes, &text);
  if (read.status == FileReadStatus::Missing) {
    text = std::string(kScoreHistoryHeader) + "\n";
  } else if (!read.ok()) {
    // A folder, a device or a file too big to be ours: leave it alone.
    if (error) *error = read.error;
    return false;
  } else if (!text.empty() && text.back() != '\n') {
    text += '\n';  // a last line cut short stays a line of its own
  }
  text += scoreHistoryLine(e) + "\n";
  return writeFileAtomically(path, text, error) == FileWriteStatus::Ok;
}

float bestTotalScore(const std::vector<ScoreHistoryEntry>& history) {
  // Starts at -1, so an empty history gives -1, which starsForScore maps to 0.
  float best = -1;
  for (const ScoreHistoryEntry& e : history) best = std::max(best, e.totalScore);
  return best;
}

int starsForScore(float best) {
  if (best < 0) return 0;
  // A boundary belongs to the upper band: 59.99 gives 2 stars and 60 gives 3.
  if (best < 40) return 1;
  if (best < 60) return 2;
  if (best < 75) return 3;
  if (best < 90) return 4;
  return 5;
}

std::string isoLocalTime(long long epochSeconds) {
  std::string s = formatTime(epochSeconds, "%Y-%m-%dT%H:%M:%S%z");
  // strftime writes the offset as +hhmm; ISO 8601's extended form wants +hh:mm.
  if (s.size() == 24) s.insert(22, ":");
  // A zero offset, now "+00:00", is written as "Z", the 20-character form that validDateTime
  // accepts.
  if (s.size() == 25 && s.compare(19, 6, "+00:00") == 0) s = s.substr(0, 19) + "Z";
  return s;
}

std::string compactLocalTime(long long epochSeconds) { return formatTime(epochSeconds, "%Y%m%d-%H%M%S"); }

}  // namespace sorvane
