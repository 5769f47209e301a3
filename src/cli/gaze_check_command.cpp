/*
 * Measures a recorded gaze check and can save the result. runGazeCheck parses the arguments, reads
 * the whole recording into a string and passes it to readGazeRecording, which keeps only the gaze
 * lines and fails on a malformed one or on samples out of time order. The samples then go to
 * analyseGazeCheck with the start time and window size, and its description is printed. With
 * --save, only a valid result is written to the user folder. Exit status is 0 when done, 1 when
 * the file or the save fails, and 2 for a usage error.
 */
#include "cli/gaze_check_command.h"

#include <fstream>
#include <sstream>

#include "cli/arg_numbers.h"

namespace sorvane {
namespace {

void usage(std::ostream& out) {
  out << "usage: sorvane gaze-check --recording FILE [--start-ms T] [--size 1366x768] [--save]\n"
         "Measures a recorded gaze check (five targets, two seconds each, from --start-ms, by\n"
         "default the first gaze sample): precision, offset, lost samples and any oscillation\n"
         "per target. --save keeps the result in the user folder as gazeCheck.txt, where the\n"
         "instrument's gaze filter starts from it.\n";
}

// Each field is trimmed of spaces, tabs and carriage returns, so "12, gaze ,3,4\r" gives {"12",
// "gaze", "3", "4"}, and a blank field becomes empty.
std::vector<std::string> splitCommas(const std::string& line) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, ',')) {
    const size_t a = part.find_first_not_of(" \t\r"), b = part.find_last_not_of(" \t\r");
    parts.push_back(a == std::string::npos ? std::string() : part.substr(a, b - a + 1));
  }
  return parts;
}

}  // namespace

bool readGazeRecording(const std::string& text, const std::string& name, std::vector<GazeCheckSample>* samples,
                       std::string* error) {
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::vector<std::string> p = splitCommas(line);
    // Blank lines, lines starting with '#' and lines of other events (such as "12,key,3") are
    // skipped without error; only gaze lines must be well formed.
    if (p.size() < 2 || p[0].empty() || p[0][0] == '#' || p[1] != "gaze") continue;
    GazeCheckSample s;
    double x = 0, y = 0;
    // A gaze line needs exactly four fields and a non-negative integer time; the error gives the
    // file name and the 1-based line number.
    if (p.size() != 4 || !parseInt(p[0], s.tMs) || s.tMs < 0 || !parseDouble(p[2], x) || !parseDouble(p[3], y)) {
      *error = name + ":" + std::to_string(n) + ": a gaze line is \"t_ms,gaze,x,y\" with numbers, not \"" + line + "\"";
      return false;
    }
    s.x = static_cast<float>(x);
    s.y = static_cast<float>(y);
    samples->push_back(s);
  }
  // Equal times pass; only a time that goes backwards fails the recording.
  for (size_t i = 1; i < samples->size(); ++i) {
    if ((*samples)[i].tMs < (*samples)[i - 1].tMs) {
      *error = name + ": the gaze samples are not in time order";
      return false;
    }
  }
  return true;
}

int runGazeCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                 const std::string& userFolder) {
  std::string recording;
  // -1 means not given; it is replaced by the first sample's time once the recording is read.
  int64_t startMs = -1;
  int width = 1366, height = 768;
  bool save = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      usage(out);
      return 0;
    }
    if (a == "--save") {
      save = true;
      continue;
    }
    if (a != "--recording" && a != "--start-ms" && a != "--size") {
      err << "sorvane gaze-check: unknown argument \"" << a << "\"\n";
      usage(err);
      return 2;
    }
    // Every remaining option takes the following argument as its value, which the ++i below
    // consumes so it is not read as an option.
    if (i + 1 >= args.size()) {
      err << "sorvane gaze-check: " << a << " needs a value\n";
      usage(err);
      return 2;
    }
    const std::string& v = args[++i];
    bool ok = true;
    if (a == "--recording") {
      recording = v;
    } else if (a == "--start-ms") {
      ok = parseInt(v, startMs) && startMs >= 0;
    } else {
      // "1366x768" splits at the first 'x'; each side must parse, and each must lie between 100
      // and 16384.
      const size_t x = v.find('x');
      ok = x != std::string::npos && parseInt(v.substr(0, x), width) && parseInt(v.substr(x + 1), height) &&
           width >= 100 && height >= 100 && width <= 16384 && height <= 16384;
    }
    if (!ok) {
      err << "sorvane gaze-check: bad value \"" << v << "\" for " << a << "\n";
      usage(err);
      return 2;
    }
  }
  if (recording.empty()) {
    err << "sorvane gaze-check: --recording is required\n";
    usage(err);
    return 2;
  }
  std::ifstream in(recording, std::ios::binary);
  if (!in) {
    err << "sorvane gaze-check: " << recording << ": cannot be read\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<GazeCheckSample> samples;
  std::string error;
  if (!readGazeRecording(text.str(), recording, &samples, &error)) {
    err << "sorvane gaze-check: " << error << "\n";
    return 1;
  }
  if (samples.empty()) {
    err << "sorvane gaze-check: " << recording << ": no gaze samples in it\n";
    return 1;
  }
  // The five targets are timed from here, so a recording that starts late shifts every target
  // window.
  if (startMs < 0) startMs = samples.front().tMs;
  const GazeCheckResult result = analyseGazeCheck(samples, startMs, width, height);
  for (const std::string& line : describeGazeCheck(result)) out << line << "\n";
  if (save) {
    // The analysis has already been printed, so an invalid check still shows its figures before
    // the save is refused.
    if (!result.valid) {
      err << "sorvane gaze-check: not saved: the check needs samples at every target\n";
      return 1;
    }
    if (!saveGazeCheck(userFolder, result, &error)) {
      err << "sorvane gaze-check: " << error << "\n";
      return 1;
    }
    out << "Saved to " << userFolder << kGazeCheckFile << "\n";
  }
  return 0;
}

}  // namespace sorvane
