/*
 * Runs the SFZ loader over every .sfz file of an on-disk regression corpus and checks how it
 * reports what it cannot handle. Each sample that fails to load must appear in the error list by
 * name, and each opcode the parser does not apply must appear in its unsupported-opcode record. To
 * find those opcodes, the raw text is scanned again with a regex. That scan skips lines the loader
 * already flagged, lines with a sample path, and everything from the first unterminated tag on.
 * The test is skipped when the corpus folder is absent, and it ends with minimum counts of files
 * and loaded samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "sound/sfz_sound.h"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// Opcode names the parser applies (anything else must be recorded).
const std::set<std::string> kApplied = {
    "sample", "lokey", "hikey", "key", "lovel", "hivel", "trigger", "group", "off_by", "offset", "end",
    "loop_mode", "loop_start", "loop_end", "transpose", "tune", "pitch_keycenter", "pitch_keytrack",
    "bend_up", "bend_down", "volume", "pan", "amp_veltrack", "ampeg_delay", "ampeg_start",
    "ampeg_attack", "ampeg_hold", "ampeg_decay", "ampeg_sustain", "ampeg_release", "ampeg_vel2delay",
    "ampeg_vel2attack", "ampeg_vel2hold", "ampeg_vel2decay", "ampeg_vel2sustain", "ampeg_vel2release",
    "default_path"};

// An opcode met inside <control> is stored with the suffix " (in <control>)", so both spellings
// count; only the key is looked up.
bool recorded(const SFZSound& s, const std::string& name) {
  const auto& u = s.unsupportedOpcodes();
  return u.count(name) || u.count(name + " (in <control>)");
}

// Every file of the public SFZ regression suite: loads without a crash,
// every sample is loaded or reported, every opcode not applied is recorded.
TEST(SfzCorpus, EveryFileOfTheSuiteLoads) {
  fs::path root = fs::path(SORVANE_CORPORA_DIR) / "sfz-tests";
  if (!fs::exists(root)) GTEST_SKIP() << "no corpus at " << root;
  int files = 0, samplesLoaded = 0;
  // Captures the run of letters, digits, "_" and "$" before each "=", so "ampeg_attack=3" yields
  // "ampeg_attack".
  const std::regex opcode(R"(([A-Za-z0-9_$]+)=)");
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".sfz") continue;
    ++files;
    SCOPED_TRACE(entry.path().string());
    SFZSound sound(entry.path().string());
    sound.loadRegions();
    sound.loadSamples();
    for (const auto& [path, sample] : sound.samples()) {
      // A loaded sample has a buffer; one without must have the exact "Couldn't load sample"
      // message with its short name, and the map key is printed when it does not.
      if (sample->buffer()) {
        ++samplesLoaded;
        continue;
      }
      std::string msg = "Couldn't load sample \"" + sample->shortName() + "\"";
      EXPECT_NE(std::find(sound.errors().begin(), sound.errors().end(), msg), sound.errors().end()) << path;
    }
    // Lines that carry a message, or follow an unterminated tag, are not checked.
    std::set<int> flagged;
    // 2^30 stands for no cutoff. The earliest "Unterminated tag" line lowers it, because the
    // parser stops there and never sees the opcodes after it.
    int stopAt = 1 << 30;
    for (const std::string& e : sound.errors()) {
      std::smatch m;
      if (!std::regex_search(e, m, std::regex(R"(\(line (\d+)\)\.$)"))) continue;
      int line = std::stoi(m[1]);
      flagged.insert(line);
      if (e.rfind("Unterminated tag", 0) == 0) stopAt = std::min(stopAt, line);
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream lines(text);
    std::string line;
    bool sawTag = false;
    // n counts from 1 to match the parser's line numbers.
    for (int n = 1; std::getline(lines, line) && n < stopAt; ++n) {
      // Text after "//" is dropped, so commented-out opcodes are not expected in the record.
      line = line.substr(0, line.find("//"));
      if (line.find('<') != std::string::npos) sawTag = true;
      // Lines before the first tag are skipped. So are lines with "sample=", because a path runs
      // on to the next opcode and its text could match the regex.
      if (flagged.count(n) || !sawTag || line.find("sample=") != std::string::npos) continue;
      for (std::sregex_iterator it(line.begin(), line.end(), opcode), end; it != end; ++it) {
        std::string name = (*it)[1];
        if (!kApplied.count(name)) {
          EXPECT_TRUE(recorded(sound, name)) << name << " on line " << n;
        }
      }
    }
  }
  // These lower bounds fail a corpus folder that is present but empty or mostly unreadable.
  EXPECT_GT(files, 500);
  EXPECT_GT(samplesLoaded, 400);
}

}  // namespace
}  // namespace sorvane
