// Every file of the public MIDI corpus and of our song library: it loads or is
// refused with a message, and what `inspect --json` reports (notes, times,
// tempos) agrees with an independent reader, python3-mido.

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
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

// 0 agree, 1 differ, 3 mido cannot read the file.
int compareWithMido(const std::string& midi, std::string& report) {
  std::ostringstream json, err;
  runInspect({midi, "--json"}, json, err);
  std::string ours = ::testing::TempDir() + "/ours.json";
  std::ofstream(ours) << json.str();
  std::string script = std::string(SORVANE_SOURCE_DIR) + "/tests/songs/mido_compare.py";
  std::string cmd = std::string(kPython) + " '" + script + "' '" + ours + "' '" + midi + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) report += buf;
  int status = p ? pclose(p) : -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void checkFiles(const std::vector<std::string>& files, bool mustBeReadable) {
  bool mido = midoAvailable();
  int compared = 0;
  for (const std::string& f : files) {
    MidiFile file;
    bool ok = file.load(f);
    if (!ok) {
      EXPECT_FALSE(file.messages().empty()) << f;
    }
    if (mustBeReadable) {
      EXPECT_TRUE(ok && file.messages().empty()) << f;
    }
    if (!mido) continue;
    std::string report;
    int rc = compareWithMido(f, report);
    EXPECT_TRUE(rc == 0 || (rc == 3 && !mustBeReadable)) << f << "\n" << report;
    compared += rc == 0;
  }
  if (!mido) GTEST_SKIP() << "python3-mido is not installed; only our own reader was checked";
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
