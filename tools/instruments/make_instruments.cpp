// Assembles the default instrument library into a resource folder:
// "Instruments/" with one SFZ per catalog entry and its samples, the
// interface clicks "interfaceSounds.sfz", the catalog "sounds.xml", and an
// icon per instrument in "icons/" (and one for instruments the user imports). Instruments come from a SoundFont already
// converted to SFZ (--converted DIR); any instrument whose files are missing
// there is made by additive synthesis instead, so the library always sounds.
//
// Usage: sorvane_make_instruments --out RESOURCE_DIR [--converted DIR]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/user_instruments.h"
#include "icon_canvas.h"
#include "instrument_glyphs.h"
#include "sound_recipes.h"

namespace fs = std::filesystem;
using namespace sorvane::tools;

namespace {

struct Instrument {
  const char* file;       // SFZ written under Instruments/
  const char* source;     // SFZ of the converted SoundFont
  const char* name;
  const char* nameGr;
  int lowerNote, higherNote, octave;
  // Level of the instrument's regions in dB, so that its catalog volume can
  // be 1.0 (User stepper 10, MIDI OUT velocities over their whole range):
  // the same loudness the older catalog volumes 0.2 and 0.3 gave.
  float levelDb;
  const char* glyph;
  AdditiveRecipe recipe;  // stand-in; empty partials for the drum kit
};

// Catalog order matters: index 0 is the first user instrument, 13 the guide
// instrument, 14 the instrument of song tracks that match no name.
// Levels are set so that a single note at full velocity peaks near -6 dBFS
// through the mixer's default master gain (2.5) and the user gain of volume
// 1.0 (2.5); the converted samples are normalised. -19.6 dB is the gain of
// the User stepper at 2 relative to 10, -14.6 dB that of 3.
constexpr float kSoft = -19.57f;
constexpr float kHalf = -14.64f;

std::vector<Instrument> instruments() {
  AdditiveRecipe plucked{{{1, 1}, {2, 0.5f}, {3, 0.3f}, {4, 0.15f}, {5, 0.08f}}, false, 0.9f, 0.003f};
  AdditiveRecipe struck{{{1, 1}, {2, 0.4f}, {3, 0.2f}, {4, 0.12f}, {6, 0.05f}}, false, 1.4f, 0.003f};
  AdditiveRecipe bowed{{{1, 1}, {2, 0.5f}, {3, 0.33f}, {4, 0.25f}, {5, 0.2f}, {6, 0.16f}, {7, 0.12f}}, true, 0, 0.08f};
  AdditiveRecipe reed{{{1, 1}, {3, 0.4f}, {5, 0.2f}, {7, 0.12f}, {9, 0.06f}}, true, 0, 0.03f};
  AdditiveRecipe brass{{{1, 0.8f}, {2, 1}, {3, 0.8f}, {4, 0.5f}, {5, 0.3f}, {6, 0.15f}}, true, 0, 0.04f};
  AdditiveRecipe pipe{{{1, 1}, {2, 0.7f}, {3, 0.4f}, {4, 0.35f}, {8, 0.25f}}, true, 0, 0.02f};
  AdditiveRecipe airy{{{1, 1}, {2, 0.15f}, {3, 0.06f}}, true, 0, 0.05f};
  AdditiveRecipe voice{{{1, 1}, {2, 0.6f}, {3, 0.45f}, {4, 0.2f}, {5, 0.1f}}, true, 0, 0.12f};
  AdditiveRecipe bar{{{1, 1}, {4, 0.35f}, {10, 0.08f}}, false, 0.6f, 0.002f};
  AdditiveRecipe bell{{{1, 1}, {4, 0.25f}}, false, 2.0f, 0.002f};
  return {
      {"piano.sfz", "Yamaha Grand Piano.sfz", "Piano", "Πιάνο", 21, 108, 4, kSoft, "piano", struck},
      {"flute.sfz", "Flute.sfz", "Flute", "Φλάουτο", 60, 96, 5, kSoft, "flute", airy},
      {"violin.sfz", "Violin.sfz", "Violin", "Βιολί", 55, 100, 5, kHalf, "violin", bowed},
      {"strings.sfz", "Strings.sfz", "Strings", "Έγχορδα", 28, 96, 4, kHalf, "strings", bowed},
      {"guitar.sfz", "Nylon String Guitar.sfz", "Guitar", "Κιθάρα", 40, 88, 4, kSoft, "guitar", plucked},
      {"marimba.sfz", "Marimba.sfz", "Marimba", "Μαρίμπα", 45, 96, 4, kSoft, "marimba", bar},
      {"choir.sfz", "Ahh Choir.sfz", "Choir", "Χορωδία", 48, 84, 4, kHalf, "choir", voice},
      {"organ.sfz", "Church Organ.sfz", "Organ", "Όργανο", 36, 96, 4, kHalf, "organ", pipe},
      {"trumpet.sfz", "Trumpet.sfz", "Trumpet", "Τρομπέτα", 54, 86, 4, kHalf, "trumpet", brass},
      {"clarinet.sfz", "Clarinet.sfz", "Clarinet", "Κλαρινέτο", 50, 91, 4, kSoft, "clarinet", reed},
      {"drums.sfz", "Standard.sfz", "Drumset", "Ντραμς", 35, 81, 3, kSoft, "drums", {}},
      {"harp.sfz", "Harp.sfz", "Harp", "Άρπα", 24, 103, 4, kSoft, "harp", plucked},
      {"bass.sfz", "Acoustic Bass.sfz", "Bass", "Μπάσο", 28, 67, 2, kSoft, "bass", plucked},
      {"vibraphone.sfz", "Vibraphone.sfz", "Vibraphone", "Βιμπράφωνο", 53, 89, 4, kSoft, "vibraphone", bell},
      {"keys.sfz", "Electric Piano.sfz", "Keys", "Πλήκτρα", 28, 103, 4, kSoft, "keys", struck},
      {"cello.sfz", "Cello.sfz", "Cello", "Τσέλο", 36, 76, 3, kHalf, "cello", bowed},
  };
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// The sample paths an SFZ names (each "sample=" runs to the end of its line).
std::vector<std::string> samplePaths(const std::string& sfz) {
  std::vector<std::string> paths;
  std::istringstream in(sfz);
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find("sample=");
    if (at == std::string::npos) continue;
    std::string p = line.substr(at + 7);
    while (!p.empty() && (p.back() == '\r' || p.back() == ' ')) p.pop_back();
    for (char& ch : p)
      if (ch == '\\') ch = '/';
    paths.push_back(p);
  }
  return paths;
}

std::string withLevel(const std::string& sfz, float db);
std::string closeKeyGaps(const std::string& sfz, int low, int high);

// Copies a converted instrument and its samples; false (nothing written)
// when the SFZ or one of its samples is missing.
bool copyConverted(const fs::path& converted, const Instrument& in, const fs::path& outDir) {
  fs::path src = converted / in.source;
  if (converted.empty() || !fs::exists(src)) return false;
  std::string text = readFile(src);
  std::vector<std::string> samples = samplePaths(text);
  if (samples.empty()) return false;
  for (const std::string& s : samples)
    if (!fs::exists(converted / s)) return false;
  std::error_code ec;
  for (const std::string& s : std::set<std::string>(samples.begin(), samples.end())) {
    fs::create_directories((outDir / s).parent_path(), ec);
    fs::copy_file(converted / s, outDir / s, fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
  }
  return writeFile(outDir / in.file, withLevel(closeKeyGaps(text, in.lowerNote, in.higherNote), in.levelDb));
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

bool startsWithHeader(const std::string& line, const char* header) {
  size_t at = line.find_first_not_of(" \t");
  return at != std::string::npos && line.compare(at, std::strlen(header), header) == 0;
}

// Where the value of `opcode=` (a whole word) starts on the line, or npos.
size_t findOpcode(const std::string& line, const std::string& opcode) {
  for (size_t at = line.find(opcode + "="); at != std::string::npos; at = line.find(opcode + "=", at + 1)) {
    if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t' || line[at - 1] == '>') return at + opcode.size() + 1;
  }
  return std::string::npos;
}

// The value of `opcode=` on the line, or -1.
int opcodeValue(const std::string& line, const std::string& opcode) {
  size_t at = findOpcode(line, opcode);
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at);
}

void setOpcodeValue(std::string& line, const std::string& opcode, const std::string& value) {
  size_t from = findOpcode(line, opcode);
  if (from == std::string::npos) return;
  size_t to = line.find_first_of(" \t\r", from);
  line.replace(from, (to == std::string::npos ? line.size() : to) - from, value);
}

// Shifts every region's level by `db`: each "volume=" gains `db`, and every
// group (or region outside a group) starts from `db`, so regions without a
// volume of their own get it too.
std::string withLevel(const std::string& sfz, float db) {
  std::vector<std::string> lines = splitLines(sfz);
  char text[32];
  std::snprintf(text, sizeof text, "%g", db);
  bool inGroup = false;
  for (std::string& line : lines) {
    if (size_t at = findOpcode(line, "volume"); at != std::string::npos) {
      char shifted[32];
      std::snprintf(shifted, sizeof shifted, "%g", std::atof(line.c_str() + at) + db);
      setOpcodeValue(line, "volume", shifted);
    }
    if (startsWithHeader(line, "<group>")) {
      inGroup = true;
      line.insert(line.find("<group>") + 7, std::string(" volume=") + text);
    } else if (startsWithHeader(line, "<control>")) {
      inGroup = false;
    } else if (startsWithHeader(line, "<region>") && !inGroup) {
      line.insert(line.find("<region>") + 8, std::string(" volume=") + text);
    }
  }
  return joinLines(lines);
}

// Converted instruments can leave a key of their catalog range without a
// region (the violin had none for note 94): the region starting nearest above
// the gap is widened down to it, or, above the last region, the one ending
// nearest below is widened up. Regions here carry their own lokey/hikey.
std::string closeKeyGaps(const std::string& sfz, int low, int high) {
  std::vector<std::string> lines = splitLines(sfz);
  struct Region {
    size_t first, last;  // line span
    int lo = 0, hi = 127;
  };
  std::vector<Region> regions;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (startsWithHeader(lines[i], "<")) {
      if (!regions.empty() && regions.back().last == lines.size()) regions.back().last = i;
      if (startsWithHeader(lines[i], "<region>")) regions.push_back({i, lines.size()});
    }
  }
  for (Region& r : regions) {
    for (size_t i = r.first; i < r.last; ++i) {
      if (int k = opcodeValue(lines[i], "key"); k >= 0) r.lo = r.hi = k;
      if (int k = opcodeValue(lines[i], "lokey"); k >= 0) r.lo = k;
      if (int k = opcodeValue(lines[i], "hikey"); k >= 0) r.hi = k;
    }
  }
  auto covered = [&](int key) {
    for (const Region& r : regions)
      if (r.lo <= key && key <= r.hi) return true;
    return false;
  };
  auto widen = [&](Region& r, const char* opcode, int key) {
    for (size_t i = r.first; i < r.last; ++i) {
      if (opcodeValue(lines[i], opcode) >= 0) {
        setOpcodeValue(lines[i], opcode, std::to_string(key));
        return;
      }
    }
    lines[r.first] += std::string(" ") + opcode + "=" + std::to_string(key);
  };
  for (int key = low; key <= high; ++key) {
    if (covered(key) || regions.empty()) continue;
    int above = 128, below = -1;
    for (const Region& r : regions) {
      if (r.lo > key) above = std::min(above, r.lo);
      if (r.hi < key) below = std::max(below, r.hi);
    }
    for (Region& r : regions) {
      if (above < 128 && r.lo == above) {
        widen(r, "lokey", key);
        r.lo = key;
      } else if (above == 128 && r.hi == below) {
        widen(r, "hikey", key);
        r.hi = key;
      }
    }
  }
  return joinLines(lines);
}

// The catalog in the format the program and `sorvane import-sf2` share.
std::string catalogXml(const std::vector<Instrument>& list) {
  std::vector<sorvane::InstrumentEntry> entries;
  for (const Instrument& in : list) {
    sorvane::InstrumentEntry e;
    e.name = in.name;
    e.nameGr = in.nameGr;
    e.iconPath = std::string("instrument_") + in.glyph + ".png";
    e.soundfont = in.file;
    e.lowerNote = in.lowerNote;
    e.higherNote = in.higherNote;
    e.octave = in.octave;
    e.volume = 1.0f;  // each instrument's level lives in its SFZ
    entries.push_back(e);
  }
  std::string text;
  sorvane::appendCatalogEntries("", entries, &text);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out, converted;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    else if (std::strcmp(argv[i], "--converted") == 0) converted = argv[i + 1];
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: %s --out RESOURCE_DIR [--converted DIR]\n", argv[0]);
    return 2;
  }
  const fs::path instrumentsDir = out / "Instruments";
  const fs::path generatedDir = instrumentsDir / "generated";
  fs::create_directories(generatedDir);
  fs::create_directories(out / "icons");

  writeFile(instrumentsDir / "interfaceSounds.sfz",
            writeInterfaceClicks(generatedDir.string(), "generated"));
  std::vector<Instrument> list = instruments();
  int convertedCount = 0;
  for (const Instrument& in : list) {
    if (copyConverted(converted, in, instrumentsDir)) {
      ++convertedCount;
    } else {
      std::string stem = fs::path(in.file).stem().string();
      std::string sfz = in.recipe.partials.empty()
                            ? writeGeneratedDrums(generatedDir.string(), "generated")
                            : writeAdditiveInstrument(generatedDir.string(), "generated", stem, in.recipe);
      writeFile(instrumentsDir / in.file, withLevel(closeKeyGaps(sfz, in.lowerNote, in.higherNote), in.levelDb));
    }
    IconCanvas icon;
    drawInstrumentGlyph(in.glyph, icon);
    if (!icon.savePng((out / "icons" / (std::string("instrument_") + in.glyph + ".png")).string())) {
      std::fprintf(stderr, "cannot write the icon of %s\n", in.name);
      return 1;
    }
  }
  // Not in the catalog: `sorvane import-sf2` gives it to the user's own instruments.
  IconCanvas userIcon;
  drawInstrumentGlyph("user", userIcon);
  if (!userIcon.savePng((out / "icons" / "instrument_user.png").string())) {
    std::fprintf(stderr, "cannot write the icon for imported instruments\n");
    return 1;
  }
  if (!writeFile(out / "sounds.xml", catalogXml(list))) {
    std::fprintf(stderr, "cannot write %s\n", (out / "sounds.xml").c_str());
    return 1;
  }
  std::printf("Instrument library: %d converted, %d generated\n", convertedCount,
              static_cast<int>(list.size()) - convertedCount);
  return 0;
}
