#pragma once
// `sorvane inspect FILE [--json]`: shows what the program reads from a file and
// the messages it recorded. Each file kind registers one row in the table in
// inspect.cpp: a predicate on the path and a function that prints.

#include <ostream>
#include <string>
#include <vector>

namespace sorvane {

struct InspectOptions {
  std::string path;
  bool json = false;
};

// Returns the process exit status: 0 when the file was read without error
// messages, 1 when it was read with messages or refused, 2 on a usage error.
int runInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Per-kind inspectors (each in its own inspect_<kind>.cpp); same exit status.
int inspectMidiFile(const InspectOptions& opt, std::ostream& out, std::ostream& err);
int inspectExerciseFile(const InspectOptions& opt, std::ostream& out, std::ostream& err);
// A song's score history: a file named "...-history.csv".
bool isScoreHistoryFile(const std::string& path);
int inspectScoreHistoryFile(const InspectOptions& opt, std::ostream& out, std::ostream& err);
// True for an ".xml" file whose root element is "song".
bool isXmlExercise(const std::string& path);

// Lower-case extension of a path without the dot ("sfz", "mid"); empty if none.
std::string lowerExtension(const std::string& path);
// Lower-case file name without folders.
std::string lowerFileName(const std::string& path);

}  // namespace sorvane
