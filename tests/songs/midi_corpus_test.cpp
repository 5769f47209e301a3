// Every file of the public MIDI corpus and of our song library: it loads or is
// refused with a message, and what `inspect --json` reports (notes, times,
// tempos) agrees with an independent reader, python3-mido.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>

#include "cli/inspect.h"
#include "songs/midi_file.h"

namespace sorvane {
namespace {

const char* kPython = "/usr/bin/python3";

std::vector<std::string> midiFilesIn(const std::string& folder, bool recurse) {
  std::vector<std::string> out;
  DIR* d = opendir(folder.c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name[0] == '.') continue;
    std::string path = folder + "/" + name;
    if (recurse && e->d_type == DT_DIR) {
      auto sub = midiFilesIn(path, true);
      out.insert(out.end(), sub.begin(), sub.end());
    } else if (lowerExtension(name) == "mid") {
      out.push_back(path);
    }
  }
  closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

bool midoAvailable() {
  return std::system((std::string(kPython) + " -c 'import mido' 2>/dev/null").c_str()) == 0;
}

// Writes our JSON for every file, runs the comparison once, and returns per
// file its status (0 agree, 1 differ, 3 mido cannot read it) and report.
std::map<std::string, std::pair<int, std::string>> compareWithMido(const std::vector<std::string>& files) {
  std::string cmd = std::string(kPython) + " '" + SORVANE_SOURCE_DIR + "/tests/songs/mido_compare.py'";
  for (size_t i = 0; i < files.size(); ++i) {
    std::ostringstream json, err;
    runInspect({files[i], "--json"}, json, err);
    // Per test and process: ctest runs the corpus tests in parallel.
    std::string ours = ::testing::TempDir() + "/ours-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                       std::to_string(getpid()) + "-" + std::to_string(i) + ".json";
    std::ofstream(ours) << json.str();
    cmd += " '" + ours + "' '" + files[i] + "'";
  }
  std::map<std::string, std::pair<int, std::string>> results;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  std::string report;
  char buf[1024];
  while (p && fgets(buf, sizeof buf, p)) {
    std::string line = buf;
    if (line.rfind("RESULT ", 0) == 0) {
      std::string file = line.substr(9, line.size() - 10);
      results[file] = {line[7] - '0', report};
      report.clear();
    } else {
      report += line;
    }
  }
  if (p) pclose(p);
  return results;
}

void checkFiles(const std::vector<std::string>& files, bool mustBeReadable) {
  for (const std::string& f : files) {
    MidiFile file;
    bool ok = file.load(f);
    if (!ok) {
      EXPECT_FALSE(file.messages().empty()) << f;
    }
    if (mustBeReadable) {
      EXPECT_TRUE(ok && file.messages().empty()) << f;
    }
  }
  if (!midoAvailable()) GTEST_SKIP() << "python3-mido is not installed; only our own reader was checked";
  auto results = compareWithMido(files);
  int compared = 0;
  for (const std::string& f : files) {
    auto it = results.find(f);
    ASSERT_NE(it, results.end()) << f << ": no comparison result";
    int rc = it->second.first;
    EXPECT_TRUE(rc == 0 || (rc == 3 && !mustBeReadable)) << f << "\n" << it->second.second;
    compared += rc == 0;
  }
  EXPECT_GT(compared, 0);
}

TEST(MidiCorpus, PublicCorpusLoadsOrIsRefusedAndAgreesWithMido) {
  auto files = midiFilesIn(std::string(SORVANE_CORPORA_DIR) + "/midi", false);
  if (files.empty()) GTEST_SKIP() << "corpus folder absent";
  checkFiles(files, false);
}

TEST(MidiCorpus, DefaultSongLibraryAgreesWithMido) {
  auto files = midiFilesIn(std::string(SORVANE_RESOURCE_DIR) + "/catalog", true);
  if (files.empty()) GTEST_SKIP() << "song library not built";
  checkFiles(files, true);
}

}  // namespace
}  // namespace sorvane
