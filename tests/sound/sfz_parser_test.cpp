/*
 * Tests the SFZ text parser and the sound object that holds its result. They cover header
 * inheritance, opcode value conversion, note names, sample path joining, error messages with line
 * numbers, the record of unapplied opcodes, file-type checks and region lookup. Most tests go
 * through parse(), which feeds a string to loadRegionsFromText as if it had been read from a file
 * at a given path. Sample paths therefore resolve against that path's folder without touching
 * disk. A few tests make real folders, FIFOs and symlinks or change the working directory, then
 * put things back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sound/sfz_parser.h"
#include "sound/sfz_sound.h"

namespace sorvane {
namespace {

// With the default path "/a/b/i.sfz", relative samples resolve under "/a/b/", the base most
// expectations below use.
std::unique_ptr<SFZSound> parse(const std::string& text, const std::string& path = "/a/b/i.sfz") {
  auto s = std::make_unique<SFZSound>(path);
  s->loadRegionsFromText(text.data(), text.size());
  return s;
}

std::string samplePath(const SoundRegion& r) { return r.sample ? r.sample->path() : "<none>"; }

TEST(SfzParser, GroupValuesReachEveryRegionButRegionValuesDoNot) {
  auto s = parse(
      "<group> lokey=60 hikey=72 sample=a.wav\n"
      "<region> lovel=0 hivel=63 tune=10\n"
      "<region> lovel=64 hivel=127\n");
  ASSERT_EQ(s->regions().size(), 2u);
  for (const SoundRegion& r : s->regions()) {
    EXPECT_EQ(r.lokey, 60);
    EXPECT_EQ(r.hikey, 72);
    EXPECT_EQ(samplePath(r), "/a/b/a.wav");
  }
  // Region opcodes reach only their own region: tune=10 applies to the first, and the second keeps
  // 0.
  EXPECT_EQ(s->regions()[0].hivel, 63);
  EXPECT_EQ(s->regions()[0].tune, 10);
  EXPECT_EQ(s->regions()[1].lovel, 64);
  EXPECT_EQ(s->regions()[1].tune, 0);
  // Both regions name a.wav through the group, so the sound holds a single sample entry for them.
  EXPECT_EQ(s->samples().size(), 1u);
  EXPECT_TRUE(s->errors().empty());
}

TEST(SfzParser, SamplePathKeepsSpacesUpToTheNextOpcode) {
  // The second line ends in two spaces and "\r\n": the carriage return is dropped but the spaces
  // stay in the path.
  auto s = parse("<region> sample=My Piano C4.wav lokey=60\n<region>sample=x y.wav  \r\n");
  ASSERT_EQ(s->regions().size(), 2u);
  // The sample value runs up to the next opcode, so the spaces in "My Piano C4.wav" are kept and
  // "lokey=60" is still applied.
  EXPECT_EQ(samplePath(s->regions()[0]), "/a/b/My Piano C4.wav");
  EXPECT_EQ(s->regions()[0].lokey, 60);
  EXPECT_EQ(samplePath(s->regions()[1]), "/a/b/x y.wav  ");  // trailing spaces belong to the path
}

// Pairs opcode text, placed in a one-region file, with a callback that inspects the region it
// produces.
struct OpcodeCase {
  const char* text;
  std::function<void(const SoundRegion&)> check;
};

TEST(SfzParser, OpcodeConversions) {
  // Odd values raise no error. hivel=300 is stored as 44, which is 300 - 256. "trigger=Release"
  // falls back to attack, since matching is case-sensitive. lokey=-1 gives 21, off_by=-1 wraps to
  // 4294967295, and the short names tri and lo still set trigger and lokey.
  const std::vector<OpcodeCase> cases = {
      {"hivel=300", [](const SoundRegion& r) { EXPECT_EQ(r.hivel, 44); }},
      {"end=-1", [](const SoundRegion& r) { EXPECT_TRUE(r.negativeEnd); EXPECT_EQ(r.end, 0u); }},
      {"end=1000", [](const SoundRegion& r) { EXPECT_FALSE(r.negativeEnd); EXPECT_EQ(r.end, 1000u); }},
      {"tri=release", [](const SoundRegion& r) { EXPECT_EQ(r.trigger, TriggerKind::release); }},
      {"trigger=Release", [](const SoundRegion& r) { EXPECT_EQ(r.trigger, TriggerKind::attack); }},
      {"trigger=legato", [](const SoundRegion& r) { EXPECT_EQ(r.trigger, TriggerKind::legato); }},
      {"lokey=-1", [](const SoundRegion& r) { EXPECT_EQ(r.lokey, 21); }},
      {"lo=c#4", [](const SoundRegion& r) { EXPECT_EQ(r.lokey, 61); }},
      {"key=Db4", [](const SoundRegion& r) {
         // key= sets lokey, hikey and pitch_keycenter together; "Db4" and "c#4" both give 61.
         EXPECT_EQ(r.lokey, 61); EXPECT_EQ(r.hikey, 61); EXPECT_EQ(r.pitchKeycenter, 61); }},
      {"off_by=-1", [](const SoundRegion& r) { EXPECT_EQ(r.offBy, 4294967295u); }},
      {"loop_mode=one_shot", [](const SoundRegion& r) { EXPECT_EQ(r.loopMode, LoopMode::oneShot); }},
      {"volume=-6.5 pan=1e2", [](const SoundRegion& r) {
         // "1e2" shows that float opcodes accept exponent notation.
         EXPECT_FLOAT_EQ(r.volume, -6.5f); EXPECT_FLOAT_EQ(r.pan, 100.0f); }},
      {"volume=abc", [](const SoundRegion& r) { EXPECT_EQ(r.volume, 0.0f); }},
      {"ampeg_release=5 ampeg_vel2sustain=50", [](const SoundRegion& r) {
         // The ampeg_vel2* opcodes fill ampegVeltrack, while the plain ampeg_* ones fill ampeg.
         EXPECT_FLOAT_EQ(r.ampeg.release, 5.0f); EXPECT_FLOAT_EQ(r.ampegVeltrack.sustain, 50.0f); }},
      {"pitch_keytrack=0 bend_up=100 tune=-12", [](const SoundRegion& r) {
         EXPECT_EQ(r.pitchKeytrack, 0); EXPECT_EQ(r.bendUp, 100); EXPECT_EQ(r.tune, -12); }},
  };
  // Each case is parsed on its own and must leave the error list empty, so conversions never
  // report a problem.
  for (const OpcodeCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = parse(std::string("<region> ") + c.text + "\n");
    ASSERT_EQ(s->regions().size(), 1u);
    c.check(s->regions()[0]);
    EXPECT_TRUE(s->errors().empty());
  }
}

TEST(SfzParser, NoteValues) {
  // C4 is 60 and C-1 is 0, twelve per octave, so A-1 is 9 and b3 is 59. A bare "-1" maps to 21,
  // the same value lokey=-1 gives.
  const std::vector<std::pair<const char*, int>> cases = {
      {"60", 60}, {"C4", 60}, {"c#4", 61}, {"Db4", 61}, {"A-1", 9}, {"C-1", 0}, {"-1", 21}, {"b3", 59}};
  for (auto& [text, note] : cases) EXPECT_EQ(sfzNoteValue(text), note) << text;
}

TEST(SfzParser, UnsupportedOpcodesAreRecorded) {
  auto s = parse(
      "<control> sample=x.wav set_cc1=3\n"
      "<region> lfo1_freq=3 loop_mode=loop_sustain loop_mode=no_loop\n");
  // Each key maps to itself. An unsupported value of a known opcode is recorded as "name=value",
  // and sample and set_cc1 under <control> carry " (in <control>)". The expected list is in sorted
  // order.
  std::vector<std::string> keys;
  for (auto& [k, v] : s->unsupportedOpcodes()) {
    EXPECT_EQ(k, v);
    keys.push_back(k);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"lfo1_freq", "loop_mode=loop_sustain",
                                            "sample (in <control>)", "set_cc1 (in <control>)"}));
  ASSERT_EQ(s->regions().size(), 1u);
  // The later loop_mode=no_loop is the one left on the region.
  EXPECT_EQ(s->regions()[0].loopMode, LoopMode::noLoop);
  EXPECT_TRUE(s->errors().empty());
}

TEST(SfzParser, MessagesCarryTheirLine) {
  auto s = parse(
      "// comment\r\n"
      "lokey=1\r\n"                 // line 2: no target yet
      "sample=a.wav\r\n"            // line 3
      "<region> lokey 60\r\n"       // line 4: "lokey" and "60" are both malformed
      "sample=\r\n"                 // line 5
      "default_path=x/\r\n"         // line 6
      "<regoin>\r\n"                // line 7
      "\r\n/\r\n"
      "<region> lokey=5 <unclosed\r\n"  // line 10
      "<region> lokey=6\r\n");
  EXPECT_EQ(s->errors(), (std::vector<std::string>{
                             "Setting a parameter outside a region or group (line 2).",
                             "Adding sample outside a group or region (line 3).",
                             "Malformed parameter (line 4).",
                             "Malformed parameter (line 4).",
                             "Empty sample path (line 5).",
                             "\"default_path\" outside of <control> tag (line 6).",
                             "Illegal tag (line 7).",
                             "Unterminated tag (line 10).",
                         }));
  // Parsing stopped at the unterminated tag; the region being built is kept.
  ASSERT_EQ(s->regions().size(), 2u);
  EXPECT_EQ(s->regions()[0].lokey, 0);
  EXPECT_EQ(s->regions()[1].lokey, 5);
}

TEST(SfzParser, MalformedParameterAtLineEndStillCountsTheLine) {
  auto s = parse("<region> lokey\n<bad>\n");
  EXPECT_EQ(s->errors(), (std::vector<std::string>{"Malformed parameter (line 1).",
                                                   "Illegal tag (line 2)."}));
}

TEST(SfzParser, TagClosedByTheLastByteIsUnterminated) {
  // The last "<region>" ends at the final byte yet counts as unterminated, and only the first
  // region is built.
  auto s = parse("<region> lokey=3\n<region>");
  EXPECT_EQ(s->errors(), std::vector<std::string>{"Unterminated tag (line 2)."});
  EXPECT_EQ(s->regions().size(), 1u);
}

TEST(SfzParser, SamplePathsResolveAgainstTheFileAndDefaultPath) {
  auto s = parse("<region> sample=../x.wav\n<region> sample=a.wav\n<region> sample=.\\a.wav\n"
                 "<region> sample=sub\\dir\\b.wav\n");
  ASSERT_EQ(s->regions().size(), 4u);
  // "../" climbs out of the file's folder "/a/b".
  EXPECT_EQ(samplePath(s->regions()[0]), "/a/x.wav");
  // "a.wav" and ".\a.wav" name one file once backslashes become slashes and "./" is dropped, so
  // both regions share one sample object.
  EXPECT_EQ(s->regions()[1].sample, s->regions()[2].sample);
  EXPECT_EQ(samplePath(s->regions()[3]), "/a/b/sub/dir/b.wav");

  // default_path is joined to the file's folder, and sample paths join onto the result. "../x.wav"
  // stays in "/a/b/samples/" because that base ends in "/", as the joinSamplePath cases show.
  auto d = parse("<control> default_path=samples/\n<region> sample=x.wav\n<region> sample=../x.wav\n");
  ASSERT_EQ(d->regions().size(), 2u);
  EXPECT_EQ(samplePath(d->regions()[0]), "/a/b/samples/x.wav");
  EXPECT_EQ(samplePath(d->regions()[1]), "/a/b/samples/x.wav");
  EXPECT_EQ(d->samples().size(), 1u);

  // Backslashes in the SFZ path itself become slashes, and the drive prefix is kept in the sample
  // path.
  auto w = parse("<region> sample=x.wav\n", "C:\\inst\\p.sfz");
  EXPECT_EQ(w->path(), "C:/inst/p.sfz");
  EXPECT_EQ(samplePath(w->regions()[0]), "C:/inst/x.wav");
}

TEST(SfzParser, JoinSamplePath) {
  // The text after the base's last "/" is the component that ".." removes. "/a/b" + "../x.wav"
  // loses "b", but "/a/b/" loses only its empty tail and stays "/a/b/x.wav". An empty base acts as
  // "/", and ".hidden" is not treated as ".".
  const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
      {"/a/b", "x.wav", "/a/b/x.wav"},       {"/a/b", "./x.wav", "/a/b/x.wav"},
      {"/a/b", "../../x.wav", "/x.wav"},     {"/a/b/", "../x.wav", "/a/b/x.wav"},
      {"", "x.wav", "/x.wav"},               {"/", "x.wav", "/x.wav"},
      {"/a/b", "..", "/a/"},                 {"/a/b", ".hidden", "/a/b/.hidden"},
  };
  for (auto& [base, rel, want] : cases) EXPECT_EQ(joinSamplePath(base, rel), want) << base << " + " << rel;
}

// Files as authors write them: a byte-order mark, several headers on a line.
TEST(SfzParser, ByteOrderMarkAndHeadersAfterAPath) {
  // A leading byte-order mark is skipped. A "<" after a path's space starts a new header rather
  // than extending the path, and a tab also ends a path.
  auto s = parse("\xEF\xBB\xBF<region> sample=a b.wav <region> sample=c.wav\tkey=62 <region> sample=d.wav\n");
  EXPECT_TRUE(s->errors().empty()) << s->errors().front();
  ASSERT_EQ(s->regions().size(), 3u);
  EXPECT_EQ(samplePath(s->regions()[0]), "/a/b/a b.wav");
  EXPECT_EQ(samplePath(s->regions()[1]), "/a/b/c.wav");
  EXPECT_EQ(s->regions()[1].lokey, 62);
  EXPECT_EQ(samplePath(s->regions()[2]), "/a/b/d.wav");
}

// An SFZ named by a bare or relative name resolves its samples from its real
// folder, so "../" climbs out of it.
TEST(SfzParser, RelativeSfzPathsResolveFromTheirRealFolder) {
  namespace fs = std::filesystem;
  // weakly_canonical puts the expected root in resolved form, which is what the parser derives
  // from the working directory.
  const fs::path root = fs::weakly_canonical(fs::temp_directory_path()) / "sorvane_sfz_relative";
  fs::create_directories(root / "lib" / "sfz");
  const fs::path old = fs::current_path();
  // From lib/sfz, each of the three names must lead "../samples/x.wav" to lib/samples/x.wav.
  fs::current_path(root / "lib" / "sfz");
  for (const char* name : {"i.sfz", "./i.sfz", "../sfz/i.sfz"}) {
    SCOPED_TRACE(name);
    auto s = parse("<region> sample=../samples/x.wav\n", name);
    EXPECT_EQ(samplePath(s->regions()[0]), (root / "lib" / "samples" / "x.wav").string());
  }
  // The working directory is process-wide, so it is restored before the folder is removed.
  fs::current_path(old);
  fs::remove_all(root);
}

TEST(SfzParser, OnlyRegularFilesAreRead) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "sorvane_sfz_kinds";
  // Clearing leftovers first keeps mkfifo and create_symlink from failing on names that already
  // exist.
  fs::remove_all(dir);
  fs::create_directories(dir / "folder.sfz");
  ASSERT_EQ(mkfifo((dir / "pipe.sfz").c_str(), 0644), 0);
  // A folder, a FIFO and a symlink to /dev/zero all end in ".sfz"; each must be refused by type
  // with the same message suffix.
  fs::create_symlink("/dev/zero", dir / "zero.sfz");
  for (const char* name : {"folder.sfz", "pipe.sfz", "zero.sfz"}) {
    SCOPED_TRACE(name);
    SFZSound s((dir / name).string());
    s.loadRegions();
    EXPECT_EQ(s.errors(), std::vector<std::string>{"Couldn't read \"" + (dir / name).string() + "\": not a regular file"});
  }
  fs::remove_all(dir);
}

TEST(SfzParser, UnreadableFileIsReported) {
  SFZSound s("/nonexistent/dir/x.sfz");
  s.loadRegions();
  // A file that cannot be opened gives only the quoted path, with no reason suffix, and leaves no
  // regions.
  EXPECT_EQ(s.errors(), std::vector<std::string>{"Couldn't read \"/nonexistent/dir/x.sfz\""});
  EXPECT_TRUE(s.regions().empty());
}

TEST(SfzParser, RegionLookupFollowsTriggerRules) {
  auto s = parse("<region> lokey=60 hikey=62 lovel=10 hivel=20\n<region> key=61 trigger=release\n");
  // With no trigger argument, the attack region at 61/15 is found; a "first" lookup also matches
  // that attack region.
  EXPECT_EQ(s->getRegionFor(61, 15), &s->regions()[0]);
  EXPECT_EQ(s->getRegionFor(61, 15, TriggerKind::first), &s->regions()[0]);
  // Velocity 21 is above hivel=20, and the release region does not answer attack lookups.
  EXPECT_EQ(s->getRegionFor(61, 21), nullptr);
  // A release lookup finds the release region at velocity 90, which its default velocity range
  // covers.
  EXPECT_EQ(s->getRegionFor(61, 90, TriggerKind::release), &s->regions()[1]);
  EXPECT_EQ(s->getRegionFor(60 + 256, 15), &s->regions()[0]);  // taken as 8-bit values
}

}  // namespace
}  // namespace sorvane
