/*
 * Parses the arguments of the inspect command and sends the path to a handler chosen from an
 * ordered table of file kinds. Each row pairs a path predicate with a printing function. The first
 * row whose predicate accepts the path receives the options and both streams, and its status is
 * returned unchanged. The table is a function-local static built on first use, and the usage text
 * reads from the same table. Because of that, the order of the rows decides both which handler
 * sees a path that several predicates accept and the order of the kinds in the help.
 */
#include "cli/inspect.h"

#include "cli/inspect_settings.h"
#include "cli/inspect_sound.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace sorvane {

// Both are defined in another source file; the table below refers to them as one of its rows.
bool isSoundFontFile(const std::string& path);
int inspectSoundFontFile(const InspectOptions& opt, std::ostream& out, std::ostream& err);

// Keeps everything after the last '/', so "songs/Tune.MID" gives "tune.mid". A backslash is not
// treated as a separator. Each char goes through unsigned char so that bytes above 127 never reach
// tolower as negative values.
std::string lowerFileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

std::string lowerExtension(const std::string& path) {
  std::string name = lowerFileName(path);
  // Searches the lowered file name, not the whole path, so a dot in a folder ("a.b/file") yields
  // no extension. "x.tar.gz" gives "gz", and "name." gives an empty extension.
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

namespace {

struct Inspector {
  const char* what;  // for the usage text
  std::function<bool(const std::string& path)> accepts;
  std::function<int(const InspectOptions&, std::ostream&, std::ostream&)> run;
};

// One row per file kind. Rows are tried in order; the first that accepts wins.
const std::vector<Inspector>& inspectors() {
  static const std::vector<Inspector> table = {
      {"MIDI file (.mid, .midi, .kar)",
       [](const std::string& p) {
         std::string e = lowerExtension(p);
         return e == "mid" || e == "midi" || e == "kar";
       },
       inspectMidiFile},
      // Before the exercises, which take every other ".csv".
      {"score history (NAME-history.csv)", isScoreHistoryFile, inspectScoreHistoryFile},
      {"exercise (.csv, or .xml with a \"song\" root)",
       [](const std::string& p) { return lowerExtension(p) == "csv" || isXmlExercise(p); },
       inspectExerciseFile},
      {"SFZ instrument (.sfz)", isSfzFile, inspectSfzFile},
      {"SoundFont (.sf2, .sf3)", isSoundFontFile, inspectSoundFontFile},
      {"sample (.wav, .flac, .aif, .aiff, .ogg)", isAudioFile, inspectAudioFile},
      {"persisted parameters (SorvaneSettings.dat, .dat)", isParameterFile, inspectParameterFile},
      {"configuration (scales.txt, chords.txt, settings.txt)", isConfigTextFile, inspectConfigTextFile},
  };
  return table;
}

void usage(std::ostream& err) {
  err << "usage: sorvane inspect FILE [--json]\n  FILE is one of:";
  for (const Inspector& i : inspectors()) err << "\n    " << i.what;
  err << "\n";
}

}  // namespace

// The first argument that is not a flag becomes the path, and a second one is a usage error with
// status 2. Arguments are handled in order, so "--help" returns 0 only if no earlier argument has
// already failed.
int runInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  InspectOptions opt;
  for (const std::string& a : args) {
    if (a == "--json") {
      opt.json = true;
    } else if (a == "--help" || a == "-h") {
      usage(out);
      return 0;
    } else if (opt.path.empty()) {
      opt.path = a;
    } else {
      usage(err);
      return 2;
    }
  }
  if (opt.path.empty()) {
    usage(err);
    return 2;
  }
  // A path that no row accepts also returns 2, the usage status, rather than the refusal status 1.
  for (const Inspector& i : inspectors()) {
    if (i.accepts(opt.path)) return i.run(opt, out, err);
  }
  err << "sorvane inspect: " << opt.path << ": unknown kind of file\n";
  usage(err);
  return 2;
}

}  // namespace sorvane
